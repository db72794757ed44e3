#include "app/app_setup.h"
#include "app/startup.h"
#include "core/file_io.h"
#include "core/large_pages.h"

#include "services/database_service.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    corvane::restartWithLargeHeapPages(argv);
    corvane::restrictNewFileModes();
    QApplication app(argc, argv);
    setupApplication(app);
    const int status = runApplication(
        app, [](SessionHandle session) { return prepareStoresAndAccounts(std::move(session)); });
    // The worker thread and its connection go while the application object still exists.
    DatabaseService::removeInstance();
    return status;
}
