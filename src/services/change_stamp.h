#pragma once

#include <QString>

class QSqlDatabase;

namespace corvane {

// What tells whether anything in the database may have changed since a read: the open
// connection (each open has a name of its own), the rows changed through it so far, its
// schema's version (a table dropped or made changes no row count), and SQLite's count of
// commits made through other connections. Read inside a worker job.
struct ChangeStamp {
    QString connection;
    qint64 ownChanges = -1;
    qint64 schemaVersion = -1;
    qint64 otherCommits = -1;
    bool operator==(const ChangeStamp&) const = default;

    static ChangeStamp of(const QSqlDatabase& db);
};

} // namespace corvane
