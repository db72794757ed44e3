#pragma once

#include "widgets/tab_services.h"

#include <QCoroTask>
#include <QWidget>

// The start page: a progress indicator for a moment, then the sign-in screen, or the main
// screen when somebody is signed in already.
class AuthWrapper final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AuthWrapper)

public:
    explicit AuthWrapper(TabServices services, QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QCoro::Task<void> _checkAuthStatus();

    TabServices _services;
    bool _checkStarted = false;
};
