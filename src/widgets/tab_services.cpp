#include "widgets/tab_services.h"

#include "core/clock.h"
#include "services/auth_service.h"
#include "services/database_service.h"

TabServices TabServices::standard()
{
    TabServices services;
    services.database = &DatabaseService::instance();
    services.fileChooser = FileChooser::standard();
    services.now = [] { return corvane::Clock::now(); };
    services.currentUser = [] { return AuthService::currentUser; };
    return services;
}
