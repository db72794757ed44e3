/*
 * Presents selected entries of a record list as rows and paints them. The model keeps positions
 * into a list it does not own, so setVisibleRows has to follow a change of that list before rows
 * are read again. When a row is painted, the delegate asks the model for one text per role, draws
 * four lines and leaves the buttons to its base class.
 */
#include "widgets/overtime/overtime_list_view.h"

#include "widgets/overtime/overtime_list_rules.h"
#include "widgets/theme.h"

#include <QApplication>
#include <QPainter>

namespace {

constexpr int rowHeight = 92;
constexpr int buttonWidth = 56;
constexpr int buttonHeight = 30;
constexpr int margin = 10;
constexpr int numberWidth = 48;
const QColor secondary = QColor::fromRgba(theme::secondaryText);
const QColor divider = QColor::fromRgba(theme::divider);
const QColor hover = theme::withOpacity(theme::primary, 0.04);

} // namespace

OvertimeListModel::OvertimeListModel(const QList<OvertimeRecord>* working, corvane::Clock clock,
                                     QObject* parent)
    : QAbstractListModel(parent)
    , _working(working)
    , _clock(std::move(clock))
{
}

void OvertimeListModel::setVisibleRows(QList<qsizetype> workingIndices)
{
    // A full reset makes attached views drop their old indexes, as no separate row insertions or
    // removals are announced.
    beginResetModel();
    _visible = std::move(workingIndices);
    endResetModel();
}

int OvertimeListModel::rowCount(const QModelIndex& parent) const
{
    // The list is flat: a valid parent is itself a row and has no children.
    return parent.isValid() ? 0 : int(_visible.size());
}

QVariant OvertimeListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= _visible.size())
        return {};
    // The check above covers the row, not this position, which must still lie within the list when
    // it is read below.
    const qsizetype workingIndex = _visible.at(index.row());
    if (role == WorkingIndexRole)
        return qlonglong(workingIndex);
    // Views also ask for fonts, colours and more; leaving here spares composing the texts for
    // those.
    if (role != Qt::DisplayRole && role != TitleRole && role != PeriodRole && role != DaysRole &&
        role != ReasonRole)
        return {};
    // A moment that cannot be read shows the moment of drawing.
    const overtime::RowTexts texts = overtime::rowTexts(_working->at(workingIndex), _clock.now());
    switch (role) {
    case PeriodRole:
        return texts.period;
    case DaysRole:
        return texts.days;
    case ReasonRole:
        return texts.reason;
    default:
        return texts.title;
    }
}

// The order of the buttons must match the Action enum: edit is 0, delete is 1.
OvertimeRowDelegate::OvertimeRowDelegate(QObject* parent)
    : RowActionsDelegate({{QStringLiteral("编辑"), theme::primary, std::nullopt},
                          {QStringLiteral("删除"), theme::error, std::nullopt}},
                         {Qt::AlignRight, QSize(buttonWidth, buttonHeight), margin, 4, 16}, parent)
{
}

void OvertimeRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const
{
    painter->save();
    const QRect rect = option.rect;
    if (option.state & QStyle::State_MouseOver)
        painter->fillRect(rect, hover);
    painter->setPen(divider);
    painter->drawLine(rect.bottomLeft(), rect.bottomRight());

    QFont font = option.font;
    painter->setFont(font);
    painter->setPen(secondary);
    // The number is centred in 48 - 10 = 38 pixels; the texts start at 48 + 10 = 58.
    const QRect numberRect(rect.left() + margin, rect.top(), numberWidth - margin, rect.height());
    painter->drawText(numberRect, Qt::AlignCenter, QString::number(index.row() + 1));

    const int textLeft = rect.left() + numberWidth + margin;
    const int textRight = buttonRect(rect, EditAction).left() - margin;
    // A row of 92 pixels gives (92 - 12) / 4 = 20 per line, so the lines start at 6, 26, 46 and 66
    // and leave 6 below.
    const int lineHeight = (rect.height() - 2 * 6) / 4;
    auto line = [&](int n) {
        return QRect(textLeft, rect.top() + 6 + n * lineHeight, textRight - textLeft, lineHeight);
    };
    QFont bold = font;
    bold.setBold(true);
    painter->setFont(bold);
    painter->setPen(option.palette.color(QPalette::Text));
    auto draw = [&](int n, int role) {
        const QRect r = line(n);
        // simplified() turns line breaks into blanks, so a reason of several lines fits on one.
        // The text is cut by the metrics of the painter's current font, which must therefore be
        // set before draw is called.
        const QString text = painter->fontMetrics().elidedText(index.data(role).toString().simplified(),
                                                               Qt::ElideRight, r.width());
        painter->drawText(r, Qt::AlignLeft | Qt::AlignVCenter, text);
    };
    draw(0, OvertimeListModel::TitleRole);
    painter->setFont(font);
    painter->setPen(secondary);
    draw(1, OvertimeListModel::PeriodRole);
    draw(2, OvertimeListModel::DaysRole);
    draw(3, OvertimeListModel::ReasonRole);

    // Restored first, so the buttons do not inherit the font and pen used for the texts.
    painter->restore();
    paintActions(painter, option, index.row());
}

QSize OvertimeRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const
{
    return QSize(option.rect.width(), rowHeight);
}
