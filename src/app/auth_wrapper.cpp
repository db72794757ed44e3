/*
 * Shows a busy indicator and, on its first show, starts a coroutine that waits 100 ms, asks the
 * account service about the session and has the enclosing frame replace this page with the main or
 * the sign-in route. The page may be dropped during either wait, so it is checked after each.
 */
#include "app/auth_wrapper.h"

#include "core/console.h"
#include "core/errors.h"
#include "screens/page_frame.h"
#include "services/auth_service.h"
#include "widgets/busy_indicator.h"

#include <QCoroTimer>
#include <QPointer>
#include <QVBoxLayout>

#include <chrono>

AuthWrapper::AuthWrapper(TabServices services, QWidget* parent)
    : QWidget(parent)
    , _services(std::move(services))
{
    setObjectName(QStringLiteral("authWrapper"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new BusyIndicator(36, 4), 0, Qt::AlignCenter);
}

void AuthWrapper::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A widget can be shown more than once; the flag keeps it to one check and one route change.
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
        if (!PageFrame::isMounted(self))
            co_return;
        const bool loggedIn = co_await _services.accounts->isLoggedIn(_services.session);
        if (!PageFrame::isMounted(self))
            co_return;
        if (PageFrame* app = PageFrame::of(this))
            app->replaceRoute(loggedIn ? routes::main : routes::login);
    } catch (const std::exception& error) {
        corvane::consoleLine(QStringLiteral("启动页检查登录状态失败：") + corvane::errorText(error));
    }
}
