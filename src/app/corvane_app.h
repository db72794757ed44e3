#pragma once

#include "screens/page_frame.h"
#include "services/session.h"

#include <QString>

class QStackedWidget;
class SnackBarHost;

// The application frame: the one main window, its theme-coloured page stack and the snack
// bar above it. Pages move only through the route names: a replacement drops every page
// on the stack with its state and shows the new page; a push lays a page over the current
// one, which stays alive, and a pop returns to it. Pages change at once, without animation.
class CorvaneApp final : public PageFrame {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CorvaneApp)

public:
    // Shows the start page, which moves on to the sign-in or the main screen.
    explicit CorvaneApp(TabServices services, QWidget* parent = nullptr);
    ~CorvaneApp() override;

    // The frame a widget (a page, or a dialog opened over one) belongs to; null for none.
    static CorvaneApp* of(const QWidget* widget);

    void replaceRoute(const QString& name) override;
    void pushRoute(const QString& name) override;
    void popRoute() override;

    QWidget* currentPage() const;
    int pageCount() const;
    SnackBarHost* snackBarHost() const { return _snackBarHost; }
    // Who is signed in; one object for the life of the frame.
    const SessionHandle& session() const override { return _services.session; }
    const TabServices& services() const override { return _services; }

private:
    void fitToScreen();
    QWidget* createPage(const QString& name);
    void showPage(QWidget* page);
    void dropPage(QWidget* page);

    TabServices _services;
    QStackedWidget* _routeStack;
    SnackBarHost* _snackBarHost;
};
