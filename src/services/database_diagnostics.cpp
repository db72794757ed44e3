// The reads and the repair of the database diagnostics screen.

#include "services/database_service.h"

#include "core/errors.h"
#include "core/sql.h"
#include "services/database_worker.h"

// Fills the same structure from either kind of database: the schema version, and the names and
// types of the columns of leave_records in table order.
QCoro::Task<DatabaseStructure> DatabaseService::readStructure()
{
    return run<DatabaseStructure>([](QSqlDatabase& db) {
        DatabaseStructure structure;
        if (corvane::onServer(db)) {
            const QList<corvane::Row> version =
                corvane::selectRows(db, QStringLiteral("SELECT version FROM corvane_schema_version"));
            // Without a version row, userVersion keeps the structure's default.
            if (!version.isEmpty())
                structure.userVersion = version.first().value(QStringLiteral("version")).toLongLong();
            // Limited to the current schema, so that a table of the same name in another schema
            // adds no columns to the list.
            for (const corvane::Row& column : corvane::selectRows(
                     db, QStringLiteral(
                             "SELECT column_name, upper(data_type) AS type FROM information_schema.columns "
                             "WHERE table_schema = current_schema() AND table_name = 'leave_records' "
                             "ORDER BY ordinal_position")))
                structure.leaveRecordColumns.append({column.value(QStringLiteral("column_name")).toString(),
                                                     column.value(QStringLiteral("type")).toString()});
            return structure;
        }
        // SQLite keeps this number in the file itself, so no table has to exist for it to be read.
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

// Posted with postRaw because the repair is a method of the worker and not a statement on a
// connection.
QCoro::Task<void> DatabaseService::addEditorColumns()
{
    return postRaw([](DatabaseWorker& worker) { worker.addEditorColumns(); });
}

// Gives an empty text when a write is possible, else the text of the error: a refusal is the
// answer here, not an exception.
QCoro::Task<QString> DatabaseService::writeRefusal()
{
    return run<QString>([](QSqlDatabase& db) {
        try {
            // A write transaction that is rolled back: it changes nothing, and a file or a
            // connection that cannot be written refuses it.
            corvane::SqlTransaction transaction(db);
            // The statement has to be an UPDATE to ask for write access; its condition matches no
            // row.
            corvane::execSql(db, QStringLiteral("UPDATE system_config SET value = value WHERE 1 = 0"));
        } catch (const std::exception& error) {
            return corvane::errorText(error);
        }
        return QString();
    });
}
