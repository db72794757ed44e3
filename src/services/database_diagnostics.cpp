// The reads and the repair of the database diagnostics screen.

#include "services/database_service.h"

#include "core/sql.h"
#include "services/database_worker.h"

QCoro::Task<DatabaseStructure> DatabaseService::readStructure()
{
    return run<DatabaseStructure>([](QSqlDatabase& db) {
        DatabaseStructure structure;
        const QList<corvane::Row> version = corvane::selectRows(db, QStringLiteral("PRAGMA user_version"));
        if (!version.isEmpty())
            structure.userVersion = version.first().value(QStringLiteral("user_version")).toLongLong();
        for (const corvane::Row& column :
             corvane::selectRows(db, QStringLiteral("PRAGMA table_info(leave_records)")))
            structure.leaveRecordColumns.append({column.value(QStringLiteral("name")).toString(),
                                                 column.value(QStringLiteral("type")).toString()});
        return structure;
    });
}

QCoro::Task<void> DatabaseService::addEditorColumns()
{
    return postRaw([](DatabaseWorker& worker) { worker.addEditorColumns(); });
}
