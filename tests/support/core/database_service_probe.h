#pragma once

#include "services/database_service.h"

#include <QCoroTask>

// The database service's own steps, for tests.
class DatabaseServiceProbe {
public:
    static QCoro::Task<int> getDatabaseVersion(DatabaseService& database)
    {
        return database._getDatabaseVersion();
    }
};
