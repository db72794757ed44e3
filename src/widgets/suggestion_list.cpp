#include "widgets/suggestion_list.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QEvent>
#include <QList>
#include <QPointer>
#include <QTimer>
#include <QWidget>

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
            return false;
        }
        if (event->type() == QEvent::WindowBlocked)
            popup->hide();
        else if (event->type() == QEvent::Move)
            follow();
        return false;
    }

private:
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
