#include "widgets/tab_services.h"

#include "core/clock.h"
#include "services/database_service.h"

TabServices TabServices::standard(SessionHandle session)
{
    TabServices services;
    services.database = &DatabaseService::instance();
    services.fileChooser = FileChooser::standard();
    services.now = [] { return corvane::Clock::now(); };
    services.session = std::move(session);
    return services;
}
