#include "app/app_setup.h"
#include "app/startup.h"
#include "core/file_io.h"
#include "core/large_pages.h"

#include "services/database_service.h"
#include "services/storage_service.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    corvane::restartWithLargeHeapPages(argv);
    corvane::restrictNewFileModes();
    QApplication app(argc, argv);
    setupApplication(app);
    int status = 0;
    {
        StorageService storage(DatabaseService::instance());
        status = runApplication(app, storage, [](StorageService& stores, SessionHandle session) {
            return prepareStoresAndAccounts(stores, std::move(session));
        });
    }
    // The worker thread and its connection go while the application object still exists.
    DatabaseService::removeInstance();
    return status;
}
