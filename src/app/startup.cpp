#include "app/startup.h"

#include "app/corvane_app.h"
#include "core/console.h"
#include "core/errors.h"
#include "services/auth_service.h"
#include "services/data_folder_lock.h"
#include "services/database_service.h"
#include "services/storage_service.h"

#include <QApplication>
#include <QCoroSignal>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QTimer>

#include <memory>
#include <vector>

QCoro::Task<void> prepareStoresAndAccounts(StorageService& storage, AuthService& accounts,
                                           SessionHandle session, DataFolderLocks& locks,
                                           QString preferencesPath)
{
    // The database's folder and the preferences' folder each serve one running program: a
    // second would write its older copy of the accounts over the first one's changes.
    // A server that cannot be reached ends the start with its reason before anything is
    // written here: no lock file, no preferences.
    if (storage.database().onServer())
        co_await storage.database().database();
    if (locks.empty()) {
        const QString preferencesFile =
            preferencesPath.isEmpty() ? corvane::PreferencesStore::defaultFilePath() : preferencesPath;
        const QString preferencesFolder = QFileInfo(preferencesFile).absolutePath();
        QDir().mkpath(preferencesFolder);
        DataFolderLocks taken;
        // A server is shared by design: only the desk's own preferences folder is locked.
        if (storage.database().onServer()) {
            taken.push_back(DataFolderLock::acquire(preferencesFolder));
        } else {
            const QString dataFolder =
                QFileInfo(co_await storage.database().getDatabasePath()).absolutePath();
            taken.push_back(DataFolderLock::acquire(dataFolder));
            if (QDir(preferencesFolder) != QDir(dataFolder))
                taken.push_back(DataFolderLock::acquire(preferencesFolder));
        }
        locks = std::move(taken);
    }
    co_await storage.init(preferencesPath);
    co_await accounts.init(std::move(session));
}

QCoro::Task<void> refuseStart(QString reason)
{
    throw corvane::Error(std::move(reason));
    co_return;
}

Startup::Startup(TabServices services, StartupStep step, QObject* parent)
    : QObject(parent)
    , _services(std::move(services))
    , _step(std::move(step))
{
}

Startup::~Startup() = default;

QCoro::Task<bool> Startup::run()
{
    QString failure;
    try {
        co_await _step(*_services.storage, *_services.accounts, _services.session);
    } catch (const std::exception& error) {
        failure = corvane::errorText(error);
    } catch (...) {
        failure = QStringLiteral("未知错误");
    }
    if (failure.isNull()) {
        _frame = std::make_unique<CorvaneApp>(_services);
        _frame->show();
        _warnWhenPreferencesSetAside();
        co_await _warnWhenUnwritable();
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

QCoro::Task<void> Startup::_warnWhenUnwritable()
{
    // A database that opens but cannot be written would refuse every entry while the
    // program looks ready: the user is told why at once, and can still read what is stored.
    // One that does not open at all (a file that is not a database) is said to be that; the
    // file is left as it is, for whoever can mend it.
    QString text;
    try {
        const QString refusal = co_await _services.storage->database().writeRefusal();
        if (!refusal.isEmpty())
            text = QStringLiteral("数据库文件可能是只读的: ") + refusal;
    } catch (const std::exception& error) {
        text = QStringLiteral("数据库文件无法读取，可能不是数据库文件或已损坏: ") + corvane::errorText(error);
    }
    if (text.isEmpty() || !_frame)
        co_return;
    corvane::consoleLine(text);
    _warn(QStringLiteral("startupWarningBox"), text);
}

void Startup::_warnWhenPreferencesSetAside()
{
    const std::optional<StorageService::SetAside> kept = _services.storage->preferencesSetAside();
    if (!kept)
        return;
    _warn(QStringLiteral("preferencesSetAsideBox"),
          QStringLiteral("偏好设置文件无法读取（%1），已另存为 %2；账户和偏好设置已按首次启动重新创建")
              .arg(kept->reason, kept->path));
}

void Startup::_warn(const QString& objectName, const QString& text)
{
    auto* box =
        new QMessageBox(QMessageBox::Warning, QStringLiteral("Corvane"), text, QMessageBox::Ok, _frame.get());
    box->setObjectName(objectName);
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

int runApplication(QApplication& app, TabServices services, StartupStep step)
{
    Startup startup(std::move(services), std::move(step));
    QTimer::singleShot(0, &startup, [&startup] { startup.run(); });
    return app.exec();
}
