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
    // With the storage's initial passwords.
    static QList<UserAccount> resetAdminPasswordIfPresent(const StorageService& storage,
                                                          QList<UserAccount> accounts)
    {
        return StorageService::_resetAdminPasswordIfPresent(std::move(accounts), storage.initialPasswords(),
                                                            storage.clock());
    }
};
