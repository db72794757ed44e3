#pragma once

#include "core/clock.h"
#include "core/moment.h"
#include "core/row.h"
#include "services/database_service.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariantList>

#include <atomic>
#include <functional>
#include <memory>

class AuthService;
class StorageService;

namespace corvane::test {

// Each test's own world. Construct one per test (in init(), destroy in cleanup(), or as a
// local): a temporary root holding
//   work/            the working directory; the process chdir's into it while the fixture lives
//   documents/       the Documents folder, beside work/ and not inside it (the database copy
//                    rule compares path text)
//   preferences.ini  a fresh preferences file path (nothing is written there by the fixture)
// and the process's one DatabaseService (database() below) reopened on these
// folders, its connection closed again at the end: coroutines an earlier test left running
// find a live service, never a destroyed one. The service's environment uses these folders
// with the real write probe and repair; pass a changed environment() to reinstallDatabase()
// to inject others.
//
// Run with CORVANE_TEST_STORAGE=server (and the test cluster's CORVANE_TEST_PG_* variables),
// the world's database is a database of its own on the test server instead of the file,
// emptied for each fixture: the same tests over the other kind of storage.
class Fixture {
public:
    Fixture();
    ~Fixture();
    Fixture(const Fixture&) = delete;
    Fixture& operator=(const Fixture&) = delete;

    QString workingDirectory() const;
    QString documentsDirectory() const;
    QString preferencesPath() const;
    // A path inside the temporary root (outside the working directory).
    QString rootPath(const QString& relative) const;

    // The environment of this fixture's folders, with the system's probe and repair.
    DatabaseEnvironment environment() const;
    DatabaseService& database() const;
    // Reopens the service on the given environment, as a fresh service would open.
    DatabaseService& reinstallDatabase(DatabaseEnvironment environment);

    // Runs SQL on the service's own connection (opening it first) and waits.
    QList<Row> select(const QString& sql, const QVariantList& values = {}) const;
    void exec(const QString& sql, const QVariantList& values = {}) const;
    // Makes the database refuse `event` ("INSERT", "UPDATE" or "DELETE") on `table` with the
    // message "refused", for the rows where `condition` holds (an SQL condition on NEW or
    // OLD; empty: every row): a store that fails a step half-way, on either kind.
    void refuse(const QString& event, const QString& table, const QString& condition = {}) const;
    // The rows of a query as "column=value|..." lines (NULL as "NULL"), for comparing
    // table contents before and after.
    QStringList snapshot(const QString& sql, const QVariantList& values = {}) const;
    // Runs `work` on a second connection to the same database (the file, or the server
    // database), as another copy of the program would hold; closed again afterwards.
    void onOtherConnection(const std::function<void(QSqlDatabase&)>& work) const;

private:
    QTemporaryDir _root;
    QString _previousDirectory;
};

// Whether this run's tests use the database server (CORVANE_TEST_STORAGE=server). A test
// of what only the file has (its placement, its permissions, SQLite's own statements)
// skips there with kFileOnly.
bool onTestServer();
inline constexpr const char* kFileOnly = "a property of the SQLite file; this run uses the database server";
// SQL giving SQLite's typeof() of `expression` on either kind: "null", "integer", "real",
// "text" or "blob" (the server's form reads the type of the column or value).
QString storedKindSql(const QString& expression);
// SQL of a trigger on either kind that refuses every `event` ("INSERT", "UPDATE") of a row
// of `table` (only those that meet `condition` over NEW, when one is given) with the
// message "refused": a write failing halfway through a job.
QString refusingTriggerSql(const QString& event, const QString& table, const QString& condition = {});
// DatabaseEnvironment::connectOptions of a connection that can read but not write, on this
// run's kind of storage.
QString readOnlyConnectOptions();

// A settable clock: clock() gives a Clock that reads its moment, also after it is set again.
// Handed a storage (the process's storage(), say), it is that storage's clock, and so its
// database's and its accounts', for as long as it lives; the storage gets the system's time
// back afterwards. Safe to read from the database thread.
class TestClock {
public:
    explicit TestClock(const Moment& start, StorageService* storage = nullptr);
    ~TestClock();
    TestClock(const TestClock&) = delete;
    TestClock& operator=(const TestClock&) = delete;

    void set(const Moment& moment);
    void advanceMsecs(qint64 msecs);
    Moment now() const;
    // A clock that reads this one's moment, also after it is set again.
    Clock clock() const;

private:
    std::shared_ptr<std::atomic<qint64>> _usecs;
    StorageService* _storage;
};

// The test program's one database service, as the program's is main's: created on first
// use with the system environment, its worker thread ended while the application object
// still exists. Each Fixture reopens it on its own folders.
DatabaseService& database();
// The process's one storage service, over database(). A fixture's preferences are opened on
// it by StorageFixture.
StorageService& storage();
// The account service over storage(), as start-up makes it over the program's storage.
AuthService& accounts();

} // namespace corvane::test
