/*
 * Gives each test fresh folders and an empty database while the services stay the same objects for
 * the whole process. A Fixture enters its temporary folder and reopens the shared database service
 * on it; its SQL helpers then hand work to that service and wait for the result. The storage and
 * account services are built once, each over the one below. One environment variable chooses
 * between the SQLite file and a PostgreSQL server, and the helpers that write SQL give the form
 * for the chosen one. TestClock shares its moment with the clocks it gives out, so setting it
 * reaches all of them.
 */
#include "fixture.h"

#include "core/clock.h"
#include "core/server_fixture.h"
#include "core/sql.h"
#include "services/auth_service.h"
#include "services/server_connection.h"
#include "services/storage_service.h"
#include "wait.h"

#include <QCoreApplication>
#include <QDir>
#include <QSqlDatabase>

#include <stdexcept>

namespace corvane::test {

bool onTestServer()
{
    // Only the exact value "server" chooses the server; an unset variable or another value means
    // the file.
    return qEnvironmentVariable("CORVANE_TEST_STORAGE") == QLatin1String("server");
}

QString readOnlyConnectOptions()
{
    return onTestServer() ? QStringLiteral("options='-c default_transaction_read_only=on'")
                          : QStringLiteral("QSQLITE_OPEN_READONLY");
}

namespace {

// The process's database on the test server, made at the first fixture and dropped at exit.
const ServerSettings& testServerDatabase()
{
    // Made on the first call and kept. If the making throws, the static stays unset and the next
    // call tries again.
    static ServerDatabase* const made = [] {
        const std::optional<ServerSettings> cluster = testServerSettings();
        if (!cluster)
            throw std::runtime_error(
                "CORVANE_TEST_STORAGE=server needs the test cluster (CORVANE_TEST_PG_SOCKET)");
        auto* database = new ServerDatabase(*cluster);
        // A post routine is a plain function, so the lambda can capture nothing; it reaches the
        // pointer because that is static.
        qAddPostRoutine([] { delete made; });
        return database;
    }();
    return made->settings();
}

// Every table of the last world gone: the next open creates the schema as on a new server.
void emptyServerDatabase()
{
    ServerConnection connection(testServerDatabase());
    // CASCADE takes everything in the schema along, including the triggers and functions that
    // refuse() left there.
    connection.exec(QStringLiteral("DROP SCHEMA public CASCADE"));
    connection.exec(QStringLiteral("CREATE SCHEMA public"));
}

} // namespace

Fixture::Fixture()
    : _previousDirectory(QDir::currentPath())
{
    if (!_root.isValid())
        throw std::runtime_error("Fixture: no temporary directory");
    QDir root(_root.path());
    if (!root.mkpath(QStringLiteral("work")) || !root.mkpath(QStringLiteral("documents")))
        throw std::runtime_error("Fixture: cannot create its folders");
    if (!QDir::setCurrent(workingDirectory()))
        throw std::runtime_error("Fixture: cannot enter the working directory");
    // From here on the service looks for its database in this fixture's folders and no longer in
    // those of the test before.
    database().reopenWith(environment());
    if (onTestServer())
        emptyServerDatabase();
}

Fixture::~Fixture()
{
    // The service must let go of the database and the process must leave the working folder before
    // the body ends, because the temporary root is removed right after it.
    database().reopenWith(environment());
    QDir::setCurrent(_previousDirectory);
}

QString Fixture::workingDirectory() const
{
    return rootPath(QStringLiteral("work"));
}

QString Fixture::documentsDirectory() const
{
    return rootPath(QStringLiteral("documents"));
}

QString Fixture::preferencesPath() const
{
    return rootPath(QStringLiteral("preferences.ini"));
}

QString Fixture::rootPath(const QString& relative) const
{
    return QDir(_root.path()).filePath(relative);
}

DatabaseEnvironment Fixture::environment() const
{
    DatabaseEnvironment environment = DatabaseEnvironment::system();
    const QString working = workingDirectory();
    const QString documents = documentsDirectory();
    // The paths are captured by value, not through the fixture: the service keeps the environment
    // and outlives the fixture.
    environment.workingDirectory = [working] { return working; };
    environment.documentsDirectory = [documents] { return documents; };
    if (onTestServer())
        environment.server = testServerDatabase();
    return environment;
}

DatabaseService& Fixture::database() const
{
    return corvane::test::database();
}

DatabaseService& Fixture::reinstallDatabase(DatabaseEnvironment environment)
{
    // The same object is reopened, so references to it that the storage service or a test holds
    // stay valid.
    database().reopenWith(std::move(environment));
    return database();
}

DatabaseService& database()
{
    static DatabaseService* const shared = [] {
        // The worker thread ends while the application object still exists.
        qAddPostRoutine([] { delete shared; });
        return new DatabaseService;
    }();
    return *shared;
}

StorageService& storage()
{
    // Not deleted at exit, so no destructor of it runs after the application object has gone.
    static StorageService* const shared = new StorageService(database(), corvane::Clock());
    return *shared;
}

AuthService& accounts()
{
    static AuthService* const shared = new AuthService(storage());
    return *shared;
}

QList<Row> Fixture::select(const QString& sql, const QVariantList& values) const
{
    // The query runs on the database thread, so the statement and its values are copied into the
    // job.
    return corvane::test::waitFor(database().run<QList<Row>>(
        [sql, values](QSqlDatabase& db) { return corvane::selectRows(db, sql, values); }));
}

void Fixture::exec(const QString& sql, const QVariantList& values) const
{
    corvane::test::waitFor(
        database().run<void>([sql, values](QSqlDatabase& db) { corvane::execSql(db, sql, values); }));
}

void Fixture::refuse(const QString& event, const QString& table, const QString& condition) const
{
    exec(refusingTriggerSql(event, table, condition));
}

QStringList Fixture::snapshot(const QString& sql, const QVariantList& values) const
{
    QStringList lines;
    for (const Row& row : select(sql, values)) {
        QStringList cells;
        // A row reads "id=1|days=9|is_revoked=0": bars stand between the cells, with none after
        // the last. NULL is written out because its text would be empty, just like that of an
        // empty string.
        for (const auto& [column, value] : row)
            cells.append(column + QLatin1Char('=') +
                         (value.isNull() ? QStringLiteral("NULL") : value.toString()));
        lines.append(cells.join(QLatin1Char('|')));
    }
    return lines;
}

TestClock::TestClock(const Moment& start, StorageService* storage)
    : _usecs(std::make_shared<std::atomic<qint64>>(start.toUsecsSinceEpoch()))
    , _storage(storage)
{
    // clock() copies the shared moment, which the initialiser list has already set up.
    if (_storage)
        _storage->useClock(clock());
}

TestClock::~TestClock()
{
    if (_storage)
        _storage->useClock(Clock());
}

void TestClock::set(const Moment& moment)
{
    _usecs->store(moment.toUsecsSinceEpoch());
}

void TestClock::advanceMsecs(qint64 msecs)
{
    // The moment is kept in microseconds, so 1500 ms adds 1500000. The addition is atomic, so a
    // reader on the database thread sees the old moment or the new one.
    _usecs->fetch_add(msecs * 1000);
}

Moment TestClock::now() const
{
    return Moment::fromUsecsSinceEpoch(_usecs->load());
}

Clock TestClock::clock() const
{
    // The clock holds a share of the moment itself, not a pointer to this object, so a copy that
    // outlives the TestClock still reads a valid value.
    return Clock([usecs = _usecs] { return Moment::fromUsecsSinceEpoch(usecs->load()); });
}

void Fixture::onOtherConnection(const std::function<void(QSqlDatabase&)>& work) const
{
    // Qt keeps connections by name for the whole process, so a call from within `work` would clash
    // with this one.
    const QString name = QStringLiteral("test-other-connection");
    {
        // The handle lives in a block of its own because Qt wants no handle left when a connection
        // is removed by name.
        QSqlDatabase other;
        if (onTestServer()) {
            other = openServerDatabase(testServerDatabase(), name);
        } else {
            // The service is asked for the path, so both connections use the file it chose,
            // wherever that lies.
            const QString path = corvane::test::waitFor(database().getDatabasePath());
            other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            other.setDatabaseName(path);
            if (!other.open())
                throw std::runtime_error("Fixture: cannot open a second connection to the file");
        }
        try {
            work(other);
        } catch (...) {
            // An exception skips the removal below, so it is done here. Assigning an empty handle
            // releases the connection first, as the end of the block does otherwise.
            other.close();
            other = QSqlDatabase();
            QSqlDatabase::removeDatabase(name);
            throw;
        }
        other.close();
    }
    QSqlDatabase::removeDatabase(name);
}

QString storedKindSql(const QString& expression)
{
    if (!onTestServer())
        return QStringLiteral("typeof(") + expression + u')';
    // NULL is tested first because pg_typeof gives a column's declared type even when the value is
    // NULL. Both integer widths become "integer", and types not listed, such as timestamps, become
    // "text".
    return QStringLiteral("CASE WHEN (%1) IS NULL THEN 'null' ELSE CASE pg_typeof(%1)::text "
                          "WHEN 'bigint' THEN 'integer' WHEN 'integer' THEN 'integer' "
                          "WHEN 'double precision' THEN 'real' WHEN 'bytea' THEN 'blob' "
                          "ELSE 'text' END END")
        .arg(expression);
}

QString refusingTriggerSql(const QString& event, const QString& table, const QString& condition)
{
    // For example refuse_update_leave_records. The condition is not part of the name, so one
    // database takes one such trigger for each event and table.
    const QString name = QStringLiteral("refuse_%1_%2").arg(event.toLower(), table);
    if (!onTestServer()) {
        const QString when = condition.isEmpty() ? QString() : QStringLiteral(" WHEN ") + condition;
        // ABORT undoes the refused statement only; what the transaction did before stays until it
        // is rolled back.
        return QStringLiteral("CREATE TRIGGER %1 BEFORE %2 ON %3%4 BEGIN SELECT RAISE(ABORT, 'refused'); END")
            .arg(name, event, table, when);
    }
    // PostgreSQL requires parentheses around the condition, and a trigger there must call a
    // function, so one is created under the same name.
    const QString when = condition.isEmpty() ? QString() : QStringLiteral(" WHEN (") + condition + u')';
    return QStringLiteral("CREATE OR REPLACE FUNCTION %1() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                          "RAISE EXCEPTION 'refused'; END $$; CREATE TRIGGER %1 BEFORE %2 ON %3 FOR EACH "
                          "ROW%4 EXECUTE FUNCTION %1()")
        .arg(name, event, table, when);
}

} // namespace corvane::test
