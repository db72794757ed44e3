#include "widgets/message_slot.h"

#include "widgets/snack_bar_host.h"

#include <QEvent>
#include <QLabel>

namespace {

// Wide enough for every sample line, far narrower than any window.
constexpr int kMeasureWidth = 400;

int heightAt(const QWidget* message, int width)
{
    return message->hasHeightForWidth() ? message->heightForWidth(width) : message->sizeHint().height();
}

} // namespace

MessageSlot::MessageSlot(QWidget* message, QLabel* text, int lines, QWidget* parent)
    : QWidget(parent)
    , _message(message)
    , _text(text)
    , _lines(qMax(1, lines))
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    _message->setParent(this);
    _message->installEventFilter(this);
    if (_text != _message)
        _text->installEventFilter(this);
    measure();
}

QSize MessageSlot::sizeHint() const
{
    return {_message->sizeHint().width(), _height};
}

QSize MessageSlot::minimumSizeHint() const
{
    return {0, _height};
}

void MessageSlot::measure()
{
    _measuring = true;
    _message->ensurePolished();
    _text->ensurePolished();
    const QString kept = _text->text();
    QStringList sample;
    for (int line = 0; line < _lines; ++line)
        sample.append(QStringLiteral("国"));
    _text->setText(sample.join(QLatin1Char('\n')));
    // Read for a width, as a hidden label's size hint may still be that of its last text.
    const int height = heightAt(_message, kMeasureWidth);
    _text->setText(kept);
    _measuring = false;
    if (height != _height) {
        _height = height;
        updateGeometry();
    }
    place();
}

void MessageSlot::place()
{
    const int width = this->width();
    int height =
        _message->hasHeightForWidth() ? _message->heightForWidth(width) : _message->sizeHint().height();
    height = qBound(0, height, _height);
    if (_message->geometry() != QRect(0, 0, width, height))
        _message->setGeometry(0, 0, width, height);
}

bool MessageSlot::event(QEvent* event)
{
    if (event->type() == QEvent::LayoutRequest)
        place();
    // The style sheet's padding counts only once the message is polished inside a shown
    // window: the slot is measured again when it first comes into view.
    else if (event->type() == QEvent::Show)
        measure();
    return QWidget::event(event);
}

bool MessageSlot::eventFilter(QObject* watched, QEvent* event)
{
    if (_measuring)
        return false;
    switch (event->type()) {
    case QEvent::StyleChange:
    case QEvent::FontChange:
        measure();
        break;
    case QEvent::LayoutRequest:
        place();
        break;
    case QEvent::ShowToParent:
        place();
        if (watched == _message) {
            if (SnackBarHost* host = window()->findChild<SnackBarHost*>())
                host->bannerShown();
        }
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void MessageSlot::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    place();
}
