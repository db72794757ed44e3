#include "app/startup.h"

#include "app/corvane_app.h"
#include "core/console.h"
#include "core/errors.h"
#include "services/auth_service.h"
#include "services/storage_service.h"

#include <QApplication>
#include <QCoroSignal>
#include <QMessageBox>
#include <QTimer>

QCoro::Task<void> prepareStoresAndAccounts(SessionHandle session, QString preferencesPath)
{
    co_await StorageService::init(preferencesPath);
    co_await AuthService::init(std::move(session));
}

Startup::Startup(StartupStep step, QObject* parent)
    : QObject(parent)
    , _step(std::move(step))
{
}

Startup::~Startup() = default;

QCoro::Task<bool> Startup::run()
{
    QString failure;
    try {
        co_await _step(_session);
    } catch (const std::exception& error) {
        failure = corvane::errorText(error);
    } catch (...) {
        failure = QStringLiteral("未知错误");
    }
    if (failure.isNull()) {
        _frame = std::make_unique<CorvaneApp>(_session);
        _frame->show();
        co_return true;
    }

    const QString text = QStringLiteral("启动失败：") + failure;
    corvane::consoleLine(text);
    // Closing the message is the last window closing; the status must stay 1, not 0.
    QApplication::setQuitOnLastWindowClosed(false);
    _failure = std::make_unique<QMessageBox>(QMessageBox::Critical, QStringLiteral("Corvane"), text,
                                             QMessageBox::Ok);
    _failure->setObjectName(QStringLiteral("startupFailureBox"));
    _failure->setTextFormat(Qt::PlainText);
    _failure->open();
    co_await qCoro(_failure.get(), &QDialog::finished);
    QCoreApplication::exit(1);
    co_return false;
}

int runApplication(QApplication& app, StartupStep step)
{
    Startup startup(std::move(step));
    QTimer::singleShot(0, &startup, [&startup] { startup.run(); });
    return app.exec();
}
