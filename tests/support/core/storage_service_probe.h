#pragma once

#include "services/storage_service.h"

#include <QCoroTask>
#include <QList>

// The storage service's own steps of start-up and of clearing, for tests and the benchmark.
class StorageServiceProbe {
public:
    static QCoro::Task<void> initializeDefaultData(StorageService& storage)
    {
        return storage._initializeDefaultData();
    }
    static QList<UserAccount> resetAdminPasswordIfPresent(QList<UserAccount> accounts)
    {
        return StorageService::_resetAdminPasswordIfPresent(std::move(accounts));
    }
};
