#include "app/app_setup.h"
#include "app/startup.h"
#include "core/file_io.h"

#include "core/clock.h"
#include "core/errors.h"
#include "services/auth_service.h"
#include "services/database_service.h"
#include "services/initial_credentials.h"
#include "services/installation_settings.h"
#include "services/storage_service.h"
#include "widgets/tab_services.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    corvane::restrictNewFileModes();
    QApplication app(argc, argv);
    setupApplication(app);
    // The installation file may name a database server; a file that cannot be used ends the
    // start with its reason, before anything is opened.
    QString refusal;
    DatabaseEnvironment environment = DatabaseEnvironment::system();
    try {
        const corvane::StorageSettings settings =
            corvane::readStorageSettings(InitialCredentials::defaultFilePath());
        if (settings.kind == corvane::StorageKind::Server)
            environment.server = settings.server;
    } catch (const std::exception& error) {
        refusal = corvane::errorText(error);
    }
    int status = 0;
    {
        // Held until the program ends.
        DataFolderLocks locks;
        // The program's one database service: its worker thread and connection go at the end
        // of this block, while the application object still exists.
        DatabaseService database(std::move(environment));
        // The program's one clock, the system's time: the storage hands it on to the database and
        // the accounts, and the tabs get it with their services.
        StorageService storage(database, corvane::Clock());
        AuthService accounts(storage);
        status = runApplication(
            app, TabServices::standard(storage, accounts, std::make_shared<Session>()),
            [refusal, &locks](StorageService& stores, AuthService& users, SessionHandle session) {
                return refusal.isEmpty() ? prepareStoresAndAccounts(stores, users, std::move(session), locks)
                                         : refuseStart(refusal);
            });
    }
    return status;
}
