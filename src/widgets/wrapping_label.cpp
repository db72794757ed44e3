#include "widgets/wrapping_label.h"

#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace {

constexpr qreal kUnbounded = 1e6; // wider than any screen: one line per paragraph

// The text laid out in lines of `width`; a line break in the text starts a new line.
void layOut(QTextLayout& layout, const QString& text, qreal width, Qt::Alignment alignment)
{
    QString lines = text;
    lines.replace(QLatin1Char('\n'), QChar::LineSeparator);
    layout.setText(lines);
    QTextOption option(alignment & Qt::AlignHorizontal_Mask);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    qreal y = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
}

} // namespace

WrappingLabel::WrappingLabel(const QString& text, QWidget* parent)
    : QLabel(text, parent)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(true); // the size policy's height-for-width
}

QSizeF WrappingLabel::textSize(qreal width) const
{
    QTextLayout layout(QString(), font());
    layOut(layout, text(), width, alignment());
    qreal widest = 0;
    for (int i = 0; i < layout.lineCount(); ++i)
        widest = qMax(widest, layout.lineAt(i).naturalTextWidth());
    return {widest, layout.lineCount() == 0 ? qreal(fontMetrics().height()) : layout.boundingRect().height()};
}

int WrappingLabel::marginsWidth() const
{
    const QMargins margins = contentsMargins();
    return margins.left() + margins.right() + 2 * margin();
}

int WrappingLabel::marginsHeight() const
{
    const QMargins margins = contentsMargins();
    return margins.top() + margins.bottom() + 2 * margin();
}

int WrappingLabel::heightForWidth(int width) const
{
    const qreal room = qMax(1, width - marginsWidth());
    return int(std::ceil(textSize(room).height())) + marginsHeight();
}

QSize WrappingLabel::sizeHint() const
{
    // One line where it fits, else about 80 characters a line, as a wrapping QLabel picks.
    const int natural = int(std::ceil(textSize(kUnbounded).width())) + marginsWidth();
    const int width = std::min({natural, fontMetrics().averageCharWidth() * 80, maximumWidth()});
    return {width, heightForWidth(width)};
}

QSize WrappingLabel::minimumSizeHint() const
{
    // The widest single character: any narrower and a character itself would be cut.
    const int width = int(std::ceil(textSize(0).width())) + marginsWidth();
    return {width, fontMetrics().height() + marginsHeight()};
}

void WrappingLabel::paintEvent(QPaintEvent*)
{
    const QRect area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    QTextLayout layout(QString(), font());
    layOut(layout, text(), area.width(), alignment());
    const qreal height = layout.boundingRect().height();
    qreal top = area.top();
    if (alignment() & Qt::AlignVCenter)
        top += qMax(0.0, (area.height() - height) / 2);
    else if (alignment() & Qt::AlignBottom)
        top += qMax(0.0, area.height() - height);
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    layout.draw(&painter, QPointF(area.left(), top));
}
