#include "widgets/tab_services.h"

#include "services/storage_service.h"

TabServices TabServices::standard(StorageService& storage, AuthService& accounts, SessionHandle session)
{
    TabServices services;
    services.database = &storage.database();
    services.storage = &storage;
    services.accounts = &accounts;
    services.clock = storage.clock();
    services.session = std::move(session);
    return services;
}
