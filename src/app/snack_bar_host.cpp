/*
 * Shows queued messages one at a time along the bottom of the parent widget. A message enters
 * through showSnackBar, which finds the frame of the requesting widget, and waits in the queue
 * until the single-shot timer of the one before it runs out. The showing flag ties these together:
 * it decides whether a new message starts at once, whether a resize moves the bar and whether
 * there is a current text.
 */
#include "app/snack_bar_host.h"

#include "app/corvane_app.h"
#include "widgets/theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>

namespace {

// Default keeps the dark background and light text set first; the other styles replace both
// colours, and only WarningBold changes the weight.
QString styleSheetFor(SnackStyle style)
{
    QString background = theme::css(0xFF313033);
    QString colour = theme::css(0xFFF4EFF4);
    QString weight = QStringLiteral("normal");
    switch (style) {
    case SnackStyle::Default:
        break;
    case SnackStyle::WarningBold:
        weight = QStringLiteral("bold");
        // WarningBold sets its weight and then takes its colours from Warning.
        [[fallthrough]];
    case SnackStyle::Warning:
        background = theme::css(theme::warning);
        colour = QStringLiteral("white");
        break;
    case SnackStyle::Error:
        background = theme::css(theme::error);
        colour = QStringLiteral("white");
        break;
    case SnackStyle::Success:
        background = theme::css(theme::success);
        colour = QStringLiteral("white");
        break;
    }
    return QStringLiteral("QLabel#snackBarText { background: %1; color: %2; font-weight: %3; font-size: 14px;"
                          " border-radius: 4px; padding: 14px 16px; }")
        .arg(background, colour, weight);
}

} // namespace

SnackBarHost::SnackBarHost(QWidget* parent)
    : QWidget(parent)
    , _label(new QLabel(this))
    , _timer(new QTimer(this))
{
    setObjectName(QStringLiteral("snackBar"));
    _label->setObjectName(QStringLiteral("snackBarText"));
    _label->setTextFormat(Qt::PlainText);
    _label->setWordWrap(true);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_label);
    _timer->setSingleShot(true);
    connect(_timer, &QTimer::timeout, this, [this] {
        // Cleared before showNext, which sets it again only if it finds a message; with an empty
        // queue the bar stays hidden.
        _showing = false;
        hide();
        showNext();
    });
    // The bar is not in a layout of its parent, so it watches the parent's resizes to keep its
    // place. The parent must not be null.
    parent->installEventFilter(this);
    hide();
}

void SnackBarHost::enqueue(const QObject* requester, const QString& text, SnackStyle style, int durationMs)
{
    if (!CorvaneApp::isMounted(requester))
        return;
    _queue.push_back(Message{requester, text, style, durationMs});
    // While a message is showing, the new one only waits; the timer's timeout will fetch it.
    if (!_showing)
        showNext();
}

QString SnackBarHost::currentText() const
{
    // The label keeps its last text after hiding, so the flag decides whether that text still
    // counts.
    return _showing ? _label->text() : QString();
}

// Takes messages in order of arrival and stops at the first whose requester is still mounted. That
// is checked again here because a page can be dropped while its message waits.
void SnackBarHost::showNext()
{
    while (!_queue.empty()) {
        Message message = _queue.front();
        _queue.pop_front();
        if (!CorvaneApp::isMounted(message.requester))
            continue; // the screen that asked for it is gone
        _label->setStyleSheet(styleSheetFor(message.style));
        _label->setText(message.text);
        _showing = true;
        place();
        show();
        raise();
        _timer->start(message.durationMs);
        return;
    }
}

void SnackBarHost::place()
{
    const QWidget* area = parentWidget();
    // The bar leaves 24 pixels on each side, within 344 to 640: a parent 600 wide gives 552 at x
    // 24, one 1280 wide gives 640 at x 320.
    const int width = qBound(344, area->width() - 48, 640);
    _label->setFixedWidth(width);
    // The wrapped text's height depends on the width, so the width is fixed first and the height
    // is read only after this.
    adjustSize();
    move((area->width() - width) / 2, area->height() - height() - 24);
}

bool SnackBarHost::eventFilter(QObject* watched, QEvent* event)
{
    // A hidden bar needs no move, since showNext places it before showing it.
    if (watched == parentWidget() && event->type() == QEvent::Resize && _showing)
        place();
    return QWidget::eventFilter(watched, event);
}

// A requester that is null or belongs to no CorvaneApp gets no message and no error.
void showSnackBar(const QWidget* requester, const QString& text, SnackStyle style, int durationMs)
{
    if (!requester)
        return;
    if (CorvaneApp* app = CorvaneApp::of(requester))
        app->snackBarHost()->enqueue(requester, text, style, durationMs);
}
