#pragma once

#include "services/database_service.h"

#include <QObject>
#include <QSqlDatabase>
#include <QString>

#include <exception>
#include <optional>

// Lives on the database thread and owns the only connection: it is added, opened,
// closed and removed there, and every job of DatabaseService runs through it, one at a
// time. Nothing here is called from another thread.
class DatabaseWorker final : public QObject {
    Q_OBJECT

public:
    DatabaseWorker(DatabaseEnvironment environment, QString connectionName);
    ~DatabaseWorker() override;

    // Placement: the chosen path, choosing it on the first call.
    QString databasePath();
    // The whole open sequence when the connection is not open; a failed open leaves
    // nothing behind, so the next call runs it again.
    QSqlDatabase& database();
    // Closes and removes the connection (every query of a job is gone by then).
    void close();
    // Closes, forgets the placement and uses another environment from the next open.
    void reopenWith(DatabaseEnvironment environment);

    // The failure a job raised, as its caller gets it: with a server whose connection went
    // during the job, the lost connection in the program's words (the connection is closed,
    // so the next job connects again); otherwise the failure itself.
    std::exception_ptr jobFailure(std::exception_ptr failure);

    // Empties every table and writes the rows `rows` gives, in one transaction; `step` is
    // told each write step.
    void clearAllData(const DatabaseService::ClearRows& rows, const corvane::WriteStepHook& step);
    // Both ALTER statements of the editor columns, raising the first failure.
    void addEditorColumns();

private:
    // The version protocol's steps; the service's jobs read the version and mend the
    // structure of an old file before they write.
    friend class DatabaseService;

    int _getDatabaseVersion();
    int _detectDatabaseVersion();
    void _ensureDatabaseStructure();
    void _createTables(int version);
    void _upgradeDatabase(int oldVersion, int newVersion);
    void _insertDefaultData();

    void copyFromWorkingDirectory(const QString& path);
    void testWriteAccess(const QString& path);
    void openConnection(const QString& path);
    void runVersionProtocol();
    // The same steps on the database server.
    void openServerConnection();
    void runServerVersionProtocol();
    bool serverConnectionAlive() const;
    void clearTables(const DatabaseService::ClearRows& rows, const corvane::WriteStepHook& step);

    DatabaseEnvironment _environment;
    QString _connectionName;
    // Each open gets a name of its own (the worker's name and the open's number), so a
    // connection's name tells one open apart from the next, for what a job keeps between
    // its runs.
    QString _openName;
    int _opens = 0;
    std::optional<QString> _path;
    QSqlDatabase _db;
    bool _open = false;
};
