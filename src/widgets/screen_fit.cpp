/*
 * Shrinks and moves windows so that their frames fit a given area, and applies this to dialogs
 * through one event filter on the application. The filter reacts to show, resize and move events,
 * picks the screen and hands its available area to fitIntoArea.
 */
#include "widgets/screen_fit.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QGuiApplication>
#include <QRect>
#include <QScreen>

void fitIntoArea(QWidget* window, const QRect& area)
{
    const QRect frame = window->frameGeometry();
    const QRect inner = window->geometry();
    // The area limits the frame, while resize() takes the size without it: with 1040 pixels
    // available and 30 of frame height, the content gets at most 1010.
    const int frameWidth = frame.width() - inner.width();
    const int frameHeight = frame.height() - inner.height();
    const int width = qMin(inner.width(), area.width() - frameWidth);
    const int height = qMin(inner.height(), area.height() - frameHeight);
    if (width != inner.width() || height != inner.height()) {
        // The minimum is lowered first, as resize() would otherwise stop at it.
        window->setMinimumSize(qMin(window->minimumWidth(), width), qMin(window->minimumHeight(), height));
        window->resize(width, height);
    }
    const QRect placed = window->frameGeometry();
    // right() is the last pixel inside, hence the + 1: in an area from 0 to 1919 a 600-pixel frame
    // starts at 1320 at most.
    const int x = qBound(area.left(), placed.left(), area.right() + 1 - placed.width());
    const int y = qBound(area.top(), placed.top(), area.bottom() + 1 - placed.height());
    if (x != placed.left() || y != placed.top())
        window->move(x, y);
}

namespace {

class DialogScreenFit final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Show && event->type() != QEvent::Resize && event->type() != QEvent::Move)
            return false;
        auto* dialog = qobject_cast<QDialog*>(watched);
        if (!dialog || !dialog->isWindow() || !dialog->isVisible() || _fitting)
            return false;
        // The screen it is placed on: a window's own screen follows only once it is shown there.
        const QScreen* screen = QGuiApplication::screenAt(dialog->frameGeometry().center());
        if (!screen)
            screen = dialog->screen();
        if (screen) {
            _fitting = true; // the fit's own resize and move come through here
            fitIntoArea(dialog, screen->availableGeometry());
            _fitting = false;
        }
        // The event is only observed, so the dialog still handles it.
        return false;
    }

private:
    bool _fitting = false;
};

} // namespace

void keepDialogsOnScreen(QApplication& app)
{
    app.installEventFilter(new DialogScreenFit(&app));
}
