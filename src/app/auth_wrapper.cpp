#include "app/auth_wrapper.h"

#include "app/corvane_app.h"
#include "core/console.h"
#include "core/errors.h"
#include "services/auth_service.h"
#include "widgets/busy_indicator.h"

#include <QCoroTimer>
#include <QPointer>
#include <QVBoxLayout>

#include <chrono>

AuthWrapper::AuthWrapper(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("authWrapper"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new BusyIndicator(36, 4), 0, Qt::AlignCenter);
}

void AuthWrapper::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!_checkStarted) {
        _checkStarted = true;
        _checkAuthStatus();
    }
}

QCoro::Task<void> AuthWrapper::_checkAuthStatus()
{
    QPointer<AuthWrapper> self(this);
    try {
        co_await QCoro::sleepFor(std::chrono::milliseconds(100));
        if (!CorvaneApp::isMounted(self))
            co_return;
        const bool loggedIn = co_await AuthService::isLoggedIn(CorvaneApp::sessionOf(this));
        if (!CorvaneApp::isMounted(self))
            co_return;
        if (CorvaneApp* app = CorvaneApp::of(this))
            app->replaceRoute(loggedIn ? routes::main : routes::login);
    } catch (const std::exception& error) {
        corvane::consoleLine(QStringLiteral("启动页检查登录状态失败：") + corvane::errorText(error));
    }
}
