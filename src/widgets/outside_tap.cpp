#include "widgets/outside_tap.h"

#include <QApplication>
#include <QCursor>
#include <QDialog>
#include <QEvent>
#include <QMouseEvent>
#include <QTimer>

namespace {

class OutsideTap final : public QObject {
public:
    explicit OutsideTap(QDialog* dialog)
        : QObject(dialog)
        , _dialog(dialog)
        , _poll(new QTimer(this))
    {
        _poll->setInterval(50);
        connect(_poll, &QTimer::timeout, this, &OutsideTap::update);
        dialog->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::Show:
        case QEvent::WindowUnblocked:
        case QEvent::Leave:
            // Watch where the pointer is: while it is over the dialog the controls get every
            // press; the dialog may open, or a picker above it close, with the pointer outside.
            if (!_poll->isActive())
                _poll->start();
            update();
            break;
        case QEvent::Hide:
        case QEvent::WindowBlocked:
            _poll->stop();
            hold(false);
            break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: {
            const auto* press = static_cast<const QMouseEvent*>(event);
            if (_dialog->rect().contains(press->position().toPoint()))
                break;
            if (outsideFrame(press->globalPosition().toPoint())) {
                hold(false);
                _dialog->reject();
            } else {
                hold(false); // the window's own title bar: let the window manager have it
            }
            return true;
        }
        case QEvent::MouseButtonRelease:
        case QEvent::MouseMove:
            return _held &&
                   !_dialog->rect().contains(static_cast<const QMouseEvent*>(event)->position().toPoint());
        default:
            break;
        }
        return false;
    }

private:
    bool outsideFrame(const QPoint& global) const { return !_dialog->frameGeometry().contains(global); }

    void update()
    {
        const bool topmost =
            QApplication::activeModalWidget() == _dialog && !QApplication::activePopupWidget();
        const QPoint pointer = QCursor::pos();
        hold(topmost && outsideFrame(pointer) && _dialog->isVisible());
        // Back over the controls: the next Leave starts watching again. Over the title bar it
        // goes on, as the pointer may leave from there.
        if (_dialog->rect().contains(_dialog->mapFromGlobal(pointer)))
            _poll->stop();
    }

    void hold(bool on)
    {
        if (on == _held)
            return;
        _held = on;
        if (on)
            _dialog->grabMouse();
        else
            _dialog->releaseMouse();
    }

    QDialog* _dialog;
    QTimer* _poll;
    bool _held = false;
};

} // namespace

void closeOnOutsideTap(QDialog* dialog)
{
    new OutsideTap(dialog);
}
