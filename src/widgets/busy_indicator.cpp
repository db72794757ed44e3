/*
 * Draws a turning arc driven by a timer, and a button that shows this arc instead of its caption
 * while busy. The button places the indicator by hand, so it centres it again on each resize and
 * busy change.
 */
#include "widgets/busy_indicator.h"

#include <QPainter>
#include <QTimer>

#include <algorithm>

BusyIndicator::BusyIndicator(int diameter, qreal stroke, QColor colour, QWidget* parent)
    : QWidget(parent)
    , _diameter(diameter)
    , _stroke(stroke)
    , _colour(colour)
    , _timer(new QTimer(this))
{
    setObjectName(QStringLiteral("busyIndicator"));
    setFixedSize(diameter, diameter);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // A step of 6 degrees every 16 ms makes a full turn in 60 steps, about one second.
    _timer->setInterval(16);
    connect(_timer, &QTimer::timeout, this, [this] {
        _angle = (_angle + 6) % 360;
        update();
    });
}

void BusyIndicator::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(_colour, _stroke, Qt::SolidLine, Qt::RoundCap));
    // Half the pen lies outside the arc's path, so the box shrinks by that much to keep the stroke
    // unclipped: a stroke of 4 gives 2.5.
    const qreal inset = _stroke / 2 + 0.5;
    const QRectF box = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    // Qt counts in sixteenths of a degree, anticlockwise; the negated start turns the arc
    // clockwise, with a quarter of the circle left open.
    painter.drawArc(box, -_angle * 16, 270 * 16);
}

void BusyIndicator::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The timer runs only between show and hide, so a hidden indicator causes no repaints.
    _timer->start();
}

void BusyIndicator::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    _timer->stop();
}

BusyButton::BusyButton(const QString& caption, int indicatorSize, QColor indicatorColour, QWidget* parent)
    : QPushButton(caption, parent)
    , _caption(caption)
    , _indicator(new BusyIndicator(indicatorSize, 2, indicatorColour, this))
{
    _indicator->hide();
}

void BusyButton::setBusy(bool busy)
{
    // The caption goes, the button keeps the width it had with it. Its current width would
    // not do: a button not laid out yet has an arbitrary one, which would then hold its
    // layout wide for good.
    if (busy && !_busy) {
        // Saved only on entering the busy state, while the caption still counts in the size hint;
        // a repeated call would otherwise save the widened minimum.
        _restingMinimumWidth = minimumWidth();
        setMinimumWidth(std::max(_restingMinimumWidth, sizeHint().width()));
    } else if (!busy && _busy) {
        setMinimumWidth(_restingMinimumWidth);
    }
    _busy = busy;
    setEnabled(!busy);
    setText(busy ? QString() : _caption);
    _indicator->setVisible(busy);
    _indicator->move((width() - _indicator->width()) / 2, (height() - _indicator->height()) / 2);
}

void BusyButton::setCaption(const QString& caption)
{
    // While busy the new caption is only stored; setBusy(false) shows it.
    _caption = caption;
    if (!_busy)
        setText(caption);
}

void BusyButton::resizeEvent(QResizeEvent* event)
{
    QPushButton::resizeEvent(event);
    _indicator->move((width() - _indicator->width()) / 2, (height() - _indicator->height()) / 2);
}
