#include "app/app_setup.h"
#include "app/startup.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    setupApplication(app);
    return runApplication(app, [] { return prepareStoresAndAccounts(); });
}
