#include "screens/page_key_filter.h"

#include "screens/page_frame.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace {

bool isPageKey(int key)
{
    return key == Qt::Key_PageUp || key == Qt::Key_PageDown || key == Qt::Key_Home || key == Qt::Key_End;
}

} // namespace

PageKeyFilter::PageKeyFilter(QWidget* screen, QWidget* body, std::function<void(int key)> route)
    : QObject(screen)
    , _screen(screen)
    , _body(body)
    , _route(std::move(route))
{
    qApp->installEventFilter(this);
}

PageKeyFilter::~PageKeyFilter()
{
    qApp->removeEventFilter(this);
}

bool PageKeyFilter::eventFilter(QObject* watched, QEvent* event)
{
    // Only the delivery to the window: the same event passed on to the focused widget
    // comes through here again.
    if (event->type() != QEvent::KeyPress || !watched->isWindowType())
        return false;
    const auto* key = static_cast<const QKeyEvent*>(event);
    if (!isPageKey(key->key()) || !PageFrame::isMounted(_screen) || !_body)
        return false;
    // While a dialog is open the keys are the dialog's; the page behind it stays.
    if (QApplication::activeModalWidget())
        return false;
    // The keypad flag marks where the key sits, not a held modifier.
    const bool alone = (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    const QWidget* focus = QApplication::focusWidget();
    const bool focusInBody = focus && (focus == _body || _body->isAncestorOf(focus));
    const bool consumed = alone && focusInBody;
    if (key->isAutoRepeat() && !consumed)
        return false;
    _route(key->key());
    return consumed;
}
