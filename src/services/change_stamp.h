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

    // Whether a copy read at `earlier` may lack a commit made since through another
    // connection: another desk's on the server, another program's on the file (or the
    // connection was opened again meanwhile). The program's own changes on the file do not
    // count, as each of them reloads what it touched; on the server every commit raises the
    // one counter, this desk's own too.
    bool othersCommittedSince(const ChangeStamp& earlier) const;

    static ChangeStamp of(const QSqlDatabase& db);
};

} // namespace corvane
