#pragma once

#include "services/session.h"
#include "widgets/tab_services.h"

#include <QMainWindow>
#include <QString>

namespace routes {
inline const QString login = QStringLiteral("/login");
inline const QString main = QStringLiteral("/main");
inline const QString debugDb = QStringLiteral("/debug_db");
} // namespace routes

// The application frame as its pages see it: the one main window, which moves between
// pages by their route names and knows who is signed in. The frame itself (PageFrame)
// creates the pages, so the pages know it only through this class.
class PageFrame : public QMainWindow {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PageFrame)

public:
    using QMainWindow::QMainWindow;
    ~PageFrame() override = default;

    // The frame a widget (a page, or a dialog opened over one) belongs to; null for none.
    static PageFrame* of(const QWidget* widget);
    // False once the widget, or the page it lies on, was dropped from the stack (it may
    // still await its deferred deletion) or destroyed.
    static bool isMounted(const QObject* object);

    virtual void replaceRoute(const QString& name) = 0;
    virtual void pushRoute(const QString& name) = 0;
    virtual void popRoute() = 0;
    // Who is signed in; one object for the life of the frame.
    virtual const SessionHandle& session() const = 0;
    // The program's services (its database, storage, clock, chooser and session), which
    // the pages hand on to their tabs and dialogs.
    virtual const TabServices& services() const = 0;
};
