#include "app/app_setup.h"
#include "app/startup.h"
#include "core/file_io.h"
#include "core/large_pages.h"

#include "services/database_service.h"
#include "services/storage_service.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>

int main(int argc, char* argv[])
{
    // The large heap pages only where the installation file beside the program asks for them.
    if (corvane::largeHeapPagesRequested(QDir(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath())
                                             .filePath(QStringLiteral("corvane-install.json"))))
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
