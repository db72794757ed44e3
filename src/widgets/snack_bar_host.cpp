#include "widgets/snack_bar_host.h"

#include "widgets/message_slot.h"
#include "widgets/mounted.h"
#include "widgets/theme.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QTimer>

namespace {

// The window a widget, or the dialog it is on, belongs to: the end of its parent chain. Its
// one snack bar host is a descendant.
const QWidget* outermost(const QWidget* widget)
{
    while (widget->parentWidget())
        widget = widget->parentWidget();
    return widget;
}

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

constexpr int kDialogMargin = 16;
// The step by which a snack bar over a dialog looks upwards for a spot that hides nothing.
constexpr int kSpotStep = 4;

void setUpText(QLabel* label)
{
    label->setObjectName(QStringLiteral("snackBarText"));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
}

} // namespace

SnackBarHost::SnackBarHost(QWidget* parent)
    : QWidget(parent)
    , _label(new QLabel(this))
    , _timer(new QTimer(this))
{
    setObjectName(QStringLiteral("snackBar"));
    setUpText(_label);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_label);
    _timer->setSingleShot(true);
    connect(_timer, &QTimer::timeout, this, [this] {
        _showing = false;
        hide();
        showWhereSeen();
        showNext();
    });
    parent->installEventFilter(this);
    hide();
}

void SnackBarHost::enqueue(const QObject* requester, const QString& text, SnackStyle style, int durationMs)
{
    if (!isMounted(requester))
        return;
    _queue.push_back(Message{requester, text, style, durationMs});
    if (!_showing)
        showNext();
}

QString SnackBarHost::currentText() const
{
    return _showing ? _label->text() : QString();
}

void SnackBarHost::bannerShown()
{
    if (_showing && !_dialog)
        place();
}

void SnackBarHost::showNext()
{
    while (!_queue.empty()) {
        Message message = _queue.front();
        _queue.pop_front();
        if (!isMounted(message.requester))
            continue; // the screen that asked for it is gone
        _label->setStyleSheet(styleSheetFor(message.style));
        _label->setText(message.text);
        _showing = true;
        showWhereSeen();
        _timer->start(message.durationMs);
        return;
    }
}

void SnackBarHost::showWhereSeen()
{
    QWidget* dialog = _showing ? QApplication::activeModalWidget() : nullptr;
    if (dialog && (!dialog->isVisible() || outermost(dialog) != outermost(this)))
        dialog = nullptr;
    if (dialog) {
        // Where the dialog leaves the window's place for it free, it shows there, beside the
        // dialog rather than over it.
        place();
        if (!QRect(mapToGlobal(QPoint(0, 0)), size()).intersects(dialog->frameGeometry()))
            dialog = nullptr;
    }
    if (dialog != _dialog) {
        if (_dialog) {
            _dialog->removeEventFilter(this);
            disconnect(_dialog, nullptr, this, nullptr);
        }
        if (_overDialog) {
            _overDialog->hide();
            _overDialog->deleteLater();
        }
        _dialog = dialog;
        if (dialog) {
            // Drawn inside the dialog, so no window manager can stack the dialog above it;
            // clicks pass through to the dialog's own controls.
            _overDialog = new QLabel(dialog);
            setUpText(_overDialog);
            _overDialog->setAttribute(Qt::WA_TransparentForMouseEvents);
            dialog->installEventFilter(this);
            // Once the dialog goes, the rest of the message's time is shown where it is seen then.
            connect(dialog, &QObject::destroyed, this,
                    [this] { QTimer::singleShot(0, this, [this] { showWhereSeen(); }); });
        }
    }
    if (!_showing)
        return;
    if (_dialog) {
        hide();
        _overDialog->setStyleSheet(_label->styleSheet());
        _overDialog->setText(_label->text());
        placeOverDialog();
        _overDialog->show();
        _overDialog->raise();
        return;
    }
    place();
    show();
    raise();
}

void SnackBarHost::place()
{
    const QWidget* area = parentWidget();
    const int width = qBound(344, area->width() - 48, 640);
    _label->setFixedWidth(width);
    adjustSize();
    QRect spot((area->width() - width) / 2, area->height() - height() - 24, width, height());
    // A banner the page shows there is read first: the message goes just above it.
    for (const MessageSlot* slot : area->findChildren<MessageSlot*>()) {
        if (!slot->message()->isVisible())
            continue;
        const QRect shown(slot->mapTo(area, QPoint(0, 0)), slot->size());
        if (shown.intersects(spot))
            spot.moveBottom(shown.top() - 8);
    }
    move(spot.topLeft());
}

void SnackBarHost::placeOverDialog()
{
    const int width = qMin(_dialog->width() - 2 * kDialogMargin, 640);
    _overDialog->ensurePolished(); // its padding counts in its height
    _overDialog->setFixedWidth(width);
    _overDialog->setFixedHeight(_overDialog->heightForWidth(width));
    // The lowest spot that hides the least: nothing at all, else only list rows (they scroll),
    // else texts but no control, else the lower edge as before.
    const int x = (_dialog->width() - width) / 2;
    const int height = _overDialog->height();
    QRect best(x, _dialog->height() - height - kDialogMargin, width, height);
    Covered bestCovered = covered(best);
    for (QRect spot = best.translated(0, -kSpotStep);
         bestCovered != Covered::Nothing && spot.top() >= kDialogMargin; spot.translate(0, -kSpotStep)) {
        const Covered hidden = covered(spot);
        if (hidden < bestCovered) {
            best = spot;
            bestCovered = hidden;
        }
    }
    _overDialog->move(best.topLeft());
}

SnackBarHost::Covered SnackBarHost::covered(const QRect& spot) const
{
    Covered worst = Covered::Nothing;
    const QList<QWidget*> children = _dialog->findChildren<QWidget*>();
    for (const QWidget* child : children) {
        if (child == _overDialog || !child->isVisible() || qobject_cast<const QScrollArea*>(child))
            continue;
        Covered kind = Covered::Nothing;
        if (child->isEnabled() && child->focusPolicy() != Qt::NoFocus)
            kind = Covered::Control;
        else if (const auto* label = qobject_cast<const QLabel*>(child); label && !label->text().isEmpty())
            kind = Covered::Text;
        else if (qobject_cast<const QAbstractItemView*>(child))
            kind = Covered::Rows;
        if (kind <= worst)
            continue;
        const QRect shown =
            child->visibleRegion().boundingRect().translated(child->mapTo(_dialog, QPoint(0, 0)));
        if (shown.intersects(spot))
            worst = kind;
    }
    return worst;
}

bool SnackBarHost::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize && _showing && !_dialog)
        place();
    if (watched == _dialog && _overDialog) {
        if (event->type() == QEvent::Resize)
            placeOverDialog();
        else if (event->type() == QEvent::Hide)
            QTimer::singleShot(0, this, [this] { showWhereSeen(); });
    }
    return QWidget::eventFilter(watched, event);
}

void showSnackBar(const QWidget* requester, const QString& text, SnackStyle style, int durationMs)
{
    if (!requester)
        return;
    if (SnackBarHost* host = outermost(requester)->findChild<SnackBarHost*>())
        host->enqueue(requester, text, style, durationMs);
}
