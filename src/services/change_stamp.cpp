/*
 * Reads the counters that show whether data read earlier may be out of date. On the server one
 * query fills otherCommits and the other two counters stay at -1; on a SQLite file three queries
 * fill all three.
 */
#include "services/change_stamp.h"

#include "core/sql.h"
#include "services/server_schema.h"

#include <QSqlDatabase>

namespace corvane {

ChangeStamp ChangeStamp::of(const QSqlDatabase& db)
{
    const auto number = [&db](const QString& sql, const QString& column) {
        const QList<Row> rows = selectRows(db, sql);
        // No row gives -1, the value of an unread field.
        return rows.isEmpty() ? qint64(-1) : rows.first().value(column).toLongLong();
    };
    ChangeStamp stamp;
    stamp.connection = db.connectionName();
    if (onServer(db)) {
        // Every clerk's commits, this program's own included, raise the one counter.
        stamp.otherCommits = number(QString::fromLatin1(server::kChangeCounterQuery), QStringLiteral("n"));
        return stamp;
    }
    stamp.ownChanges = number(QStringLiteral("SELECT total_changes() AS n"), QStringLiteral("n"));
    stamp.schemaVersion = number(QStringLiteral("PRAGMA schema_version"), QStringLiteral("schema_version"));
    stamp.otherCommits = number(QStringLiteral("PRAGMA data_version"), QStringLiteral("data_version"));
    return stamp;
}

bool ChangeStamp::othersCommittedSince(const ChangeStamp& earlier) const
{
    // SQLite's data_version is comparable only within one connection, so another connection name
    // alone counts as a change.
    return connection != earlier.connection || otherCommits != earlier.otherCommits;
}

} // namespace corvane
