#include "widgets/tab_services.h"

#include "core/clock.h"
#include "services/storage_service.h"

TabServices TabServices::standard(StorageService& storage, AuthService& accounts, SessionHandle session)
{
    TabServices services;
    services.database = &storage.database();
    services.storage = &storage;
    services.accounts = &accounts;
    services.now = [] { return corvane::Clock::now(); };
    services.session = std::move(session);
    return services;
}
