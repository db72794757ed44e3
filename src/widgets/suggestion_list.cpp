#include "widgets/suggestion_list.h"

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QCompleter>
#include <QEvent>
#include <QList>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>

namespace {

class SuggestionGuard final : public QObject {
public:
    explicit SuggestionGuard(QCompleter* completer)
        : QObject(completer)
        , _completer(completer)
    {
        completer->popup()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        QWidget* popup = _completer->popup();
        if (watched == popup) {
            if (event->type() == QEvent::Show)
                opened();
            else if (event->type() == QEvent::Hide)
                unwatch();
            else if (event->type() == QEvent::Move && _completer->widget())
                _offset = popup->pos() - _completer->widget()->mapToGlobal(QPoint(0, 0));
            else if (event->type() == QEvent::MouseButtonPress ||
                     event->type() == QEvent::MouseButtonDblClick)
                return pressOutside(static_cast<QMouseEvent*>(event));
            else if (event->type() == QEvent::Wheel)
                return wheelOutside(static_cast<QWheelEvent*>(event));
            return false;
        }
        if (event->type() == QEvent::WindowBlocked)
            popup->hide();
        else if (event->type() == QEvent::Move)
            follow();
        return false;
    }

private:
    // The list holds the pointer while open; a press beside it closes it and is handed on to
    // what lies under the pointer, which takes the focus as a click there would give it.
    bool pressOutside(QMouseEvent* press)
    {
        QWidget* popup = _completer->popup();
        if (popup->rect().contains(press->position().toPoint()))
            return false;
        const QPoint global = press->globalPosition().toPoint();
        popup->hide();
        QWidget* target = underPointer(global);
        if (!target)
            return true;
        // The list may have held the window's activation: the keys that follow go where the
        // press lands.
        QWindow* window = target->window()->windowHandle();
        if (QApplication::activeWindow() != target->window())
            window->requestActivate();
        for (QWidget* widget = target; widget; widget = widget->parentWidget()) {
            if (widget->isEnabled() && (widget->focusPolicy() & Qt::ClickFocus)) {
                widget->setFocus(Qt::MouseFocusReason);
                break;
            }
            if (widget->isWindow())
                break;
        }
        const QPointF local = window->mapFromGlobal(press->globalPosition());
        QMouseEvent replay(press->type(), local, local, press->globalPosition(), press->button(),
                           press->buttons(), press->modifiers(), press->pointingDevice());
        QCoreApplication::sendEvent(window, &replay);
        return true;
    }

    // The wheel turned beside the list scrolls the page under the pointer, as a wheel does;
    // the list then follows its field or closes. Qt drops wheel events outside an open list,
    // so the scroll bar is moved here.
    bool wheelOutside(QWheelEvent* wheel)
    {
        if (_completer->popup()->rect().contains(wheel->position().toPoint()))
            return false;
        const int notches = wheel->angleDelta().y();
        for (QWidget* widget = underPointer(wheel->globalPosition().toPoint()); widget && notches;
             widget = widget->parentWidget()) {
            auto* area = qobject_cast<QAbstractScrollArea*>(widget);
            QScrollBar* bar = area ? area->verticalScrollBar() : nullptr;
            if (bar && bar->maximum() > bar->minimum()) {
                const double lines = -notches / 120.0 * QApplication::wheelScrollLines();
                const int step = qBound(-bar->pageStep(), int(lines * bar->singleStep()), bar->pageStep());
                if ((step > 0 && bar->value() < bar->maximum()) ||
                    (step < 0 && bar->value() > bar->minimum())) {
                    bar->setValue(bar->value() + step);
                    break;
                }
            }
            if (widget->isWindow())
                break;
        }
        return true;
    }

    QWidget* underPointer(const QPoint& global) const
    {
        QWidget* target = QApplication::widgetAt(global);
        if (!target || target->window() == _completer->popup())
            return nullptr;
        const QWidget* modal = QApplication::activeModalWidget();
        if (modal && modal != target->window() && !modal->isAncestorOf(target))
            return nullptr; // behind a dialog
        return target;
    }

    void opened()
    {
        QWidget* field = _completer->widget();
        QWidget* popup = _completer->popup();
        if (!field)
            return;
        // A dialog above the field's window: the list would cover it and eat its first click.
        const QWidget* modal = QApplication::activeModalWidget();
        if (modal && modal != field->window() && !modal->isAncestorOf(field)) {
            QTimer::singleShot(0, popup, [popup] { popup->hide(); });
            return;
        }
        unwatch();
        _offset = popup->pos() - field->mapToGlobal(QPoint(0, 0));
        // A scroll moves one of the field's ancestors; the window is told when it is blocked.
        for (QWidget* widget = field->parentWidget(); widget; widget = widget->parentWidget()) {
            widget->installEventFilter(this);
            _watched.append(widget);
            if (widget->isWindow())
                break;
        }
    }

    void follow()
    {
        QWidget* field = _completer->widget();
        QWidget* popup = _completer->popup();
        if (!field || !popup->isVisible())
            return;
        if (field->visibleRegion().boundingRect() != field->rect()) {
            popup->hide(); // scrolled out of view, wholly or in part
            return;
        }
        popup->move(field->mapToGlobal(QPoint(0, 0)) + _offset);
    }

    void unwatch()
    {
        for (const QPointer<QWidget>& widget : std::as_const(_watched)) {
            if (widget)
                widget->removeEventFilter(this);
        }
        _watched.clear();
    }

    QCompleter* _completer;
    QList<QPointer<QWidget>> _watched;
    QPoint _offset;
};

} // namespace

void guardSuggestions(QCompleter* completer)
{
    new SuggestionGuard(completer);
}
