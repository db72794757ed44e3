#pragma once

#include <QCoroTask>
#include <QObject>

#include "services/data_folder_lock.h"
#include "services/session.h"
#include "widgets/tab_services.h"

#include <functional>
#include <memory>
#include <vector>

class AuthService;
class CorvaneApp;
class QApplication;
class QMessageBox;
class StorageService;

// The steps that must finish before the frame opens, each awaited, with the application's
// stores and session.
using StartupStep = std::function<QCoro::Task<void>(StorageService&, AuthService&, SessionHandle)>;

// A start step that fails with `reason` (an installation file that cannot be used).
QCoro::Task<void> refuseStart(QString reason);
// The locks of the folders a running program keeps for itself, held by whoever lives as
// long as the program (main).
using DataFolderLocks = std::vector<std::unique_ptr<DataFolderLock>>;
// The program's own steps: the data folders locked into `locks` (unless it holds them
// already), the stores (defaults, one-time moves), then the built-in accounts and a cleared
// sign-in state. An empty path: the program's own preferences file.
QCoro::Task<void> prepareStoresAndAccounts(StorageService& storage, AuthService& accounts,
                                           SessionHandle session, DataFolderLocks& locks,
                                           QString preferencesPath = {});

// Start-up as a coroutine run from the event loop. A failing step must not end the
// process without a word: it is printed, shown as "启动失败：" and the error's text, and
// once that message is closed the event loop ends with status 1.
class Startup final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Startup)

public:
    // The services the frame gets; their storage and accounts are the program's and outlive
    // the start-up and its frame.
    Startup(TabServices services, StartupStep step, QObject* parent = nullptr);
    ~Startup() override;

    // True when the frame is shown; false when start-up failed (after its message closed).
    QCoro::Task<bool> run();
    CorvaneApp* frame() const { return _frame.get(); }
    // The sign-in state of the application, handed to the frame and from it to the screens.
    const SessionHandle& session() const { return _services.session; }

private:
    // A database that cannot be written is said so over the frame, which stays open.
    QCoro::Task<void> _warnWhenUnwritable();
    // So is a preferences file that could not be read and was kept aside.
    void _warnWhenPreferencesSetAside();
    void _warn(const QString& objectName, const QString& text);

    TabServices _services;
    StartupStep _step;
    std::unique_ptr<CorvaneApp> _frame;
    std::unique_ptr<QMessageBox> _failure;
};

// main(): schedules the start-up on the event loop and runs it; gives the exit status.
int runApplication(QApplication& app, TabServices services, StartupStep step);
