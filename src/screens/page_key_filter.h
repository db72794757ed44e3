#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class QWidget;

// PageUp, PageDown, Home and End for the whole application while the main screen lives.
// Installed on the application object, it acts when a key press is delivered to a window,
// before any widget sees it, so each press acts once and a focused text field or table
// cannot swallow it. A key pressed alone while the focus lies inside `body` is consumed;
// with a modifier held, or with the focus elsewhere, it acts and still reaches the focused
// control. Automatic repeats act only when they would be consumed. While a modal dialog is
// open the keys are left to it.
class PageKeyFilter final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PageKeyFilter)

public:
    // `route` gets Qt::Key_PageUp, Key_PageDown, Key_Home or Key_End. The filter acts only
    // while `screen` is shown.
    PageKeyFilter(QWidget* screen, QWidget* body, std::function<void(int key)> route);
    ~PageKeyFilter() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> _screen;
    QPointer<QWidget> _body;
    std::function<void(int)> _route;
};
