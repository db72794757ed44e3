// Placement, creation, upgrade and the structure level of corvane.db.

#include "core/console.h"
#include "core/console_capture.h"
#include "core/database_service_probe.h"
#include "core/errors.h"
#include "core/fixture.h"
#include "core/record_fixtures.h"
#include "core/sql.h"
#include "core/wait.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QtTest>

#include <optional>

using corvane::Row;
using corvane::test::ConsoleCapture;
using corvane::test::Fixture;
using corvane::test::kEmployeeColumnNames;
using corvane::test::kFileOnly;
using corvane::test::kLeaveRecordColumnNames;
using corvane::test::onTestServer;

namespace {

// The program's own history of the schema: what a file written at each version holds.
const QStringList kVersionOneTables = {
    QStringLiteral("CREATE TABLE employees (id TEXT PRIMARY KEY, name TEXT NOT NULL, gender TEXT NOT NULL, "
                   "department TEXT NOT NULL, position TEXT NOT NULL, identity TEXT NOT NULL, "
                   "political_status TEXT NOT NULL, work_start_date TEXT NOT NULL, "
                   "break_months INTEGER DEFAULT 0, remarks TEXT DEFAULT '')"),
    QStringLiteral(
        "CREATE TABLE leave_records (id INTEGER PRIMARY KEY AUTOINCREMENT, employee_id TEXT NOT NULL, "
        "employee_name TEXT NOT NULL, department TEXT NOT NULL, leave_type TEXT NOT NULL, "
        "start_date TEXT NOT NULL, start_period TEXT NOT NULL, end_date TEXT NOT NULL, "
        "end_period TEXT NOT NULL, days REAL NOT NULL, reason TEXT DEFAULT '', "
        "created_at TEXT NOT NULL, is_revoked INTEGER DEFAULT 0, "
        "FOREIGN KEY (employee_id) REFERENCES employees (id))"),
    QStringLiteral("CREATE TABLE workdays (id INTEGER PRIMARY KEY AUTOINCREMENT, date TEXT NOT NULL UNIQUE, "
                   "type TEXT NOT NULL)"),
    QStringLiteral(
        "CREATE TABLE leave_types (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL UNIQUE)"),
    QStringLiteral("CREATE TABLE system_config (key TEXT PRIMARY KEY, value TEXT NOT NULL)"),
};
// Added by version 2, 3, 4 and 5.
const QList<QStringList> kLaterColumns = {
    {QStringLiteral("ALTER TABLE leave_records ADD COLUMN include_holidays INTEGER DEFAULT 0")},
    {QStringLiteral("ALTER TABLE employees ADD COLUMN annual_leave_quota INTEGER DEFAULT 0")},
    {QStringLiteral("ALTER TABLE leave_records ADD COLUMN edited_by TEXT DEFAULT NULL"),
     QStringLiteral("ALTER TABLE leave_records ADD COLUMN edited_at TEXT DEFAULT NULL")},
    {QStringLiteral("ALTER TABLE employees ADD COLUMN is_resigned INTEGER DEFAULT 0"),
     QStringLiteral("ALTER TABLE employees ADD COLUMN original_id TEXT")},
};

// Runs statements on a connection of the test's own, closed again before the service opens.
void onOwnConnection(const QString& path, const std::function<void(QSqlDatabase&)>& work)
{
    // The name is fixed, so calls can't be nested: Qt's connection registry is keyed by name, and
    // adding a connection under a name already in use replaces the old one. Each call removes its
    // entry at the end, which lets a test call this several times in a row.
    const QString name = QStringLiteral("test-builder");
    {
        // The handle lives in a block of its own because removeDatabase expects no QSqlDatabase
        // copy to be left; with `db` still in scope Qt would warn that the connection is in use
        // and its queries would stop working.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        if (!db.open())
            throw std::runtime_error("cannot open the test file");
        // A QCOMPARE or QVERIFY that fails inside `work` returns from the lambda only, so the
        // connection is still closed and removed afterwards.
        work(db);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

// A file with the tables of `shape` (1..5), one employee and one leave record, marked
// with user_version `userVersion`.
void buildFile(const QString& path, int shape, int userVersion)
{
    // `shape` and `userVersion` are independent on purpose: the columns say what the file holds,
    // the number says what it claims to be. Shape 3 marked 7, for instance, is a file that looks
    // newer than its columns. No index is created and system_config stays empty, so whatever a
    // test later finds of either was put there by the service.
    onOwnConnection(path, [&](QSqlDatabase& db) {
        for (const QString& statement : kVersionOneTables)
            corvane::execSql(db, statement);
        // Index 0 of kLaterColumns belongs to version 2, hence `level - 2`. Shape 1 skips the
        // loop; shape 3 runs entries 0 and 1 (include_holidays, annual_leave_quota); shape 5 runs
        // entries 0 to 3, the last there is.
        for (int level = 2; level <= shape; ++level)
            for (const QString& statement : kLaterColumns.at(level - 2))
                corvane::execSql(db, statement);
        // Only columns of version 1 are named, so the same insert fits all five shapes and later
        // columns take their defaults.
        corvane::execSql(
            db, QStringLiteral("INSERT INTO employees (id, name, gender, department, position, identity, "
                               "political_status, work_start_date) VALUES ('E1', '张三', '男', '技术部', "
                               "'工程师', '员工', '群众', '2020-01-15')"));
        // The explicit id 5 is not what AUTOINCREMENT would give a first row, so a test can tell
        // that this very record survived an upgrade. Its type and its dates in March 2024 are also
        // what the filtered searches of the index test have to match.
        corvane::execSql(
            db, QStringLiteral("INSERT INTO leave_records (id, employee_id, employee_name, department, "
                               "leave_type, start_date, start_period, end_date, end_period, days, "
                               "created_at) VALUES (5, 'E1', '张三', '技术部', '事假', '2024-03-05', "
                               "'上午', '2024-03-05', '下午', 1.0, '2024-03-01T08:00:00.000')"));
        corvane::execSql(db, QStringLiteral("PRAGMA user_version = ") + QString::number(userVersion));
    });
}

// The server's catalogue read as the file's table_info: SQLite's type names, the default
// without its cast, and whether the column is (part of) the primary key.
QList<Row> serverTableInfo(const Fixture& fixture, const QString& table)
{
    QList<Row> rows = fixture.select(
        QStringLiteral(
            "SELECT c.column_name::text AS name, "
            "CASE c.data_type WHEN 'bigint' THEN 'INTEGER' WHEN 'double precision' THEN 'REAL' "
            "WHEN 'text' THEN 'TEXT' ELSE c.data_type::text END AS type, "
            "CASE c.is_nullable WHEN 'NO' THEN 1 ELSE 0 END AS notnull, "
            "regexp_replace(c.column_default::text, '::[a-z ]+$', '') AS dflt_value, "
            "CASE WHEN EXISTS (SELECT 1 FROM information_schema.table_constraints t "
            "JOIN information_schema.key_column_usage k ON k.constraint_name = t.constraint_name "
            "AND k.table_name = t.table_name WHERE t.table_name = c.table_name "
            "AND t.constraint_type = 'PRIMARY KEY' AND k.column_name = c.column_name) THEN 1 ELSE 0 END "
            "AS pk "
            "FROM information_schema.columns c WHERE c.table_schema = 'public' AND c.table_name = ? "
            "ORDER BY c.ordinal_position"),
        {table});
    // A primary key is NOT NULL on the server; SQLite's table_info reports only what was declared.
    for (Row& row : rows) {
        // Without this, "id TEXT PK" would come out as "id TEXT NOT NULL PK" on the server and the
        // two engines could not share one list of expected columns.
        if (row.integerOr(QStringLiteral("pk"), 0))
            row.set(QStringLiteral("notnull"), qint64(0));
    }
    return rows;
}

QList<Row> tableInfo(const Fixture& fixture, const QString& table)
{
    if (onTestServer())
        return serverTableInfo(fixture, table);
    return fixture.select(QStringLiteral("PRAGMA table_info(") + table + QLatin1Char(')'));
}

// Keeps table order, which the upgrade tests rely on: a column in the wrong place fails just like
// a missing one.
QStringList columnNames(const Fixture& fixture, const QString& table)
{
    QStringList names;
    for (const Row& row : tableInfo(fixture, table))
        names.append(row.textOr(QStringLiteral("name"), {}));
    return names;
}

// "name TYPE[ NOT NULL][ DEFAULT x][ PK]" per column, in table order.
QStringList columnDeclarations(const Fixture& fixture, const QString& table)
{
    QStringList declarations;
    for (const Row& row : tableInfo(fixture, table)) {
        QString text = row.textOr(QStringLiteral("name"), {}) + QLatin1Char(' ') +
                       row.textOr(QStringLiteral("type"), {});
        if (row.integerOr(QStringLiteral("notnull"), 0))
            text += QStringLiteral(" NOT NULL");
        // A missing dflt_value means that no default was declared. SQLite returns a declared
        // DEFAULT NULL as the text NULL, so edited_by gives "edited_by TEXT DEFAULT NULL" while
        // original_id gives plain "original_id TEXT".
        if (!row.isMissing(QStringLiteral("dflt_value")))
            text += QStringLiteral(" DEFAULT ") + row.textOr(QStringLiteral("dflt_value"), {});
        if (row.integerOr(QStringLiteral("pk"), 0))
            text += QStringLiteral(" PK");
        declarations.append(text);
    }
    return declarations;
}

// The schema version: user_version in the file, the version table on the server.
qint64 userVersion(const Fixture& fixture)
{
    // Both queries are expected to return a row, since first() needs one. The fallback -1 is no
    // version the tests use, so an unreadable value fails the comparison instead of passing for an
    // old file.
    if (onTestServer())
        return fixture.select(QStringLiteral("SELECT version FROM corvane_schema_version"))
            .first()
            .integerOr(QStringLiteral("version"), -1);
    return fixture.select(QStringLiteral("PRAGMA user_version"))
        .first()
        .integerOr(QStringLiteral("user_version"), -1);
}

// Returns the whole table as sorted "key=value" texts, so one comparison catches wrong values,
// missing keys and unexpected extra keys alike.
QStringList configRows(const Fixture& fixture)
{
    QStringList rows;
    for (const Row& row : fixture.select(QStringLiteral("SELECT key, value FROM system_config ORDER BY key")))
        rows.append(row.textOr(QStringLiteral("key"), {}) + QLatin1Char('=') +
                    row.textOr(QStringLiteral("value"), {}));
    return rows;
}

// Returns whole lines and not just a yes or no, so that tests can check how often a message was
// printed; a line counts once even if the fragment occurs in it twice.
QStringList linesContaining(const ConsoleCapture& capture, const QString& fragment)
{
    QStringList found;
    for (const QString& line : capture.lines())
        if (line.contains(fragment))
            found.append(line);
    return found;
}

} // namespace

// Qt Test finds the tests through the private slots and feeds each one from the slot of the same
// name ending in _data, if there is one. A _data slot runs before init(), so it must not touch
// `_fixture`; the ones here use only constants, onTestServer() and static functions of the
// service.
class TestDatabaseOpen : public QObject {
    Q_OBJECT

private slots:
    // Runs before each test and before each data row, so every row starts from a fixture of its
    // own and may damage its database file freely.
    void init() { _fixture.emplace(); }
    // Destroys the fixture after each row, also when the row failed or was skipped, instead of
    // leaving it to the next emplace().
    void cleanup() { _fixture.reset(); }

    void newFileHasTheFullSchema_data();
    void newFileHasTheFullSchema();
    void newFileHasDefaultRowsAndMarkers();
    void oldFilesAreUpgraded_data();
    void oldFilesAreUpgraded();
    void failedUpgradeLeavesTheFileAsItWas();
    void onlyFilesBelowSixNeedTheExclusiveTransaction_data();
    void onlyFilesBelowSixNeedTheExclusiveTransaction();
    void failedOpenIsNotKept();
    void writableWorkingDirectoryHoldsTheFile();
    void unwritableWorkingDirectoryMovesToDocumentsAndCopiesOnce_data();
    void unwritableWorkingDirectoryMovesToDocumentsAndCopiesOnce();
    void structureLevel_data();
    void structureLevel();
    void structureCheckAddsTheIndexes_data();
    void structureCheckAddsTheIndexes();

private:
    // Optional because the test object outlives the single tests, while a fixture must be built
    // and destroyed around each of them. It is empty outside init() to cleanup().
    std::optional<Fixture> _fixture;
};

// Each row holds a table and its complete declarations in the format of columnDeclarations(). The
// order is that of a newly created table: annual_leave_quota stands before remarks here, but
// behind it in an upgraded file, where ALTER TABLE can only append.
void TestDatabaseOpen::newFileHasTheFullSchema_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QStringList>("columns");
    QTest::addRow("employees") << QStringLiteral("employees")
                               << QStringList{QStringLiteral("id TEXT PK"),
                                              QStringLiteral("name TEXT NOT NULL"),
                                              QStringLiteral("gender TEXT NOT NULL"),
                                              QStringLiteral("department TEXT NOT NULL"),
                                              QStringLiteral("position TEXT NOT NULL"),
                                              QStringLiteral("identity TEXT NOT NULL"),
                                              QStringLiteral("political_status TEXT NOT NULL"),
                                              QStringLiteral("work_start_date TEXT NOT NULL"),
                                              QStringLiteral("break_months INTEGER DEFAULT 0"),
                                              QStringLiteral("annual_leave_quota INTEGER DEFAULT 0"),
                                              QStringLiteral("remarks TEXT DEFAULT ''"),
                                              QStringLiteral("is_resigned INTEGER DEFAULT 0"),
                                              QStringLiteral("original_id TEXT")};
    QTest::addRow("leave_records ends with the editor columns")
        << QStringLiteral("leave_records")
        << QStringList{QStringLiteral("id INTEGER PK"),
                       QStringLiteral("employee_id TEXT NOT NULL"),
                       QStringLiteral("employee_name TEXT NOT NULL"),
                       QStringLiteral("department TEXT NOT NULL"),
                       QStringLiteral("leave_type TEXT NOT NULL"),
                       QStringLiteral("start_date TEXT NOT NULL"),
                       QStringLiteral("start_period TEXT NOT NULL"),
                       QStringLiteral("end_date TEXT NOT NULL"),
                       QStringLiteral("end_period TEXT NOT NULL"),
                       QStringLiteral("days REAL NOT NULL"),
                       QStringLiteral("reason TEXT DEFAULT ''"),
                       QStringLiteral("created_at TEXT NOT NULL"),
                       QStringLiteral("is_revoked INTEGER DEFAULT 0"),
                       QStringLiteral("include_holidays INTEGER DEFAULT 0"),
                       QStringLiteral("edited_by TEXT DEFAULT NULL"),
                       QStringLiteral("edited_at TEXT DEFAULT NULL")};
    QTest::addRow("workdays") << QStringLiteral("workdays")
                              << QStringList{QStringLiteral("id INTEGER PK"),
                                             QStringLiteral("date TEXT NOT NULL"),
                                             QStringLiteral("type TEXT NOT NULL")};
    QTest::addRow("leave_types") << QStringLiteral("leave_types")
                                 << QStringList{QStringLiteral("id INTEGER PK"),
                                                QStringLiteral("name TEXT NOT NULL")};
    QTest::addRow("system_config") << QStringLiteral("system_config")
                                   << QStringList{QStringLiteral("key TEXT PK"),
                                                  QStringLiteral("value TEXT NOT NULL")};
}

// Nothing is prepared beforehand, so the tables seen are those the service creates for an empty
// start. The lists are compared in full, so an additional column fails as well.
void TestDatabaseOpen::newFileHasTheFullSchema()
{
    QFETCH(QString, table);
    QFETCH(QStringList, columns);
    // The server's catalogue keeps no "DEFAULT NULL": a column without a default is NULL.
    if (onTestServer())
        columns.replaceInStrings(QStringLiteral(" DEFAULT NULL"), QString());
    QCOMPARE(columnDeclarations(*_fixture, table), columns);
}

void TestDatabaseOpen::newFileHasDefaultRowsAndMarkers()
{
    Fixture& fixture = *_fixture;
    // Waits for the opening to finish first; the file check below would otherwise race with the
    // creation of the file.
    corvane::test::waitFor(fixture.database().database());
    if (!onTestServer())
        QVERIFY(QFile::exists(QDir(fixture.workingDirectory()).filePath(QStringLiteral("corvane.db"))));

    // The schema's tables in creation order, without the engine's own (SQLite's, or the
    // server's version and change-counter tables).
    const QString tablesSql =
        onTestServer()
            ? QStringLiteral("SELECT relname::text AS name FROM pg_class WHERE relkind = 'r' AND "
                             "relnamespace = 'public'::regnamespace AND relname NOT LIKE 'corvane%' "
                             "ORDER BY oid")
            : QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' "
                             "AND name NOT LIKE 'sqlite_%' ORDER BY rowid");
    // The AUTOINCREMENT columns make SQLite create its own sqlite_sequence table, which the name
    // filter keeps out of this list.
    QStringList tables;
    for (const Row& row : fixture.select(tablesSql))
        tables.append(row.textOr(QStringLiteral("name"), {}));
    QCOMPARE(tables, (QStringList{QStringLiteral("employees"), QStringLiteral("leave_records"),
                                  QStringLiteral("workdays"), QStringLiteral("leave_types"),
                                  QStringLiteral("system_config")}));

    // Sorting by id checks the order of insertion too, not just the set of names.
    QStringList types;
    for (const Row& row : fixture.select(QStringLiteral("SELECT name FROM leave_types ORDER BY id")))
        types.append(row.textOr(QStringLiteral("name"), {}));
    QCOMPARE(types, (QStringList{QStringLiteral("年假"), QStringLiteral("事假"), QStringLiteral("病假"),
                                 QStringLiteral("婚假"), QStringLiteral("产假"), QStringLiteral("陪产假"),
                                 QStringLiteral("育儿假"), QStringLiteral("护理假"), QStringLiteral("探亲假"),
                                 QStringLiteral("补休"), QStringLiteral("丧假")}));

    QCOMPARE(configRows(fixture),
             (QStringList{QStringLiteral("database_version=4"), QStringLiteral("default_username=admin"),
                          QStringLiteral("hide_political_status=false")}));
    // Two separate version numbers are at work: user_version (6) decides which upgrade steps run,
    // while the database_version row in system_config (4) is the structure level that the next
    // check reads through the probe. Changing one does not change the other.
    QCOMPARE(userVersion(fixture), qint64(6));
    QCOMPARE(corvane::test::waitFor(DatabaseServiceProbe::getDatabaseVersion(fixture.database())), 4);

    // The reference to employees is declared, never enforced; the journal stays the default.
    // The server's tables declare no reference at all (nothing enforced either way).
    if (onTestServer())
        return;
    const QList<Row> keys = fixture.select(QStringLiteral("PRAGMA foreign_key_list(leave_records)"));
    QCOMPARE(keys.size(), 1);
    QCOMPARE(keys.first().textOr(QStringLiteral("table"), {}), QStringLiteral("employees"));
    QCOMPARE(keys.first().textOr(QStringLiteral("from"), {}), QStringLiteral("employee_id"));
    // SQLite keeps this switch per connection and not in the file, so it has to be read through
    // the fixture; a connection of the test's own would only show its own setting.
    QCOMPARE(fixture.select(QStringLiteral("PRAGMA foreign_keys"))
                 .first()
                 .integerOr(QStringLiteral("foreign_keys"), -1),
             qint64(0));
    QCOMPARE(fixture.select(QStringLiteral("PRAGMA journal_mode"))
                 .first()
                 .textOr(QStringLiteral("journal_mode"), {}),
             QStringLiteral("delete"));
}

// `shape` and `version` go to buildFile(). The other two columns are the expected employees
// columns after opening and whether the structure check, rather than an upgrade step, had to add
// the editor columns.
void TestDatabaseOpen::oldFilesAreUpgraded_data()
{
    QTest::addColumn<int>("shape");
    QTest::addColumn<int>("version");
    QTest::addColumn<QStringList>("employeeColumns");
    QTest::addColumn<bool>("structureCheckAddsEditorColumns");

    // Columns added by an upgrade come after the old ones.
    QStringList upgraded = kEmployeeColumnNames;
    // Turns the list into the order of an upgraded file. Version 1 already had remarks right after
    // break_months, and later columns were appended, so the tail becomes break_months, remarks,
    // annual_leave_quota, is_resigned, original_id.
    upgraded.move(upgraded.indexOf(QStringLiteral("remarks")),
                  upgraded.indexOf(QStringLiteral("break_months")) + 1);
    QTest::addRow("version 1 gets every later column") << 1 << 1 << upgraded << false;
    QTest::addRow("version 3 gets the editor and resignation columns") << 3 << 3 << upgraded << false;
    QTest::addRow("version 5 gets no column") << 5 << 5 << upgraded << false;
    // Shape 5 serves version 6 as well: the step from 5 to 6 adds no column, as the row before
    // this one shows.
    QTest::addRow("version 6 opens without any step") << 5 << 6 << upgraded << false;
    // Shape 3 marked 7 is above every upgrade step, so is_resigned and original_id are never
    // added. Cutting after annual_leave_quota leaves the ten columns of version 1 plus that one,
    // eleven in all.
    QStringList versionThree = upgraded.mid(0, upgraded.indexOf(QStringLiteral("annual_leave_quota")) + 1);
    QTest::addRow("version 7 runs no step; only the structure check adds columns")
        << 3 << 7 << versionThree << true;
}

void TestDatabaseOpen::oldFilesAreUpgraded()
{
    if (onTestServer())
        QSKIP(kFileOnly);
    QFETCH(int, shape);
    QFETCH(int, version);
    QFETCH(QStringList, employeeColumns);
    QFETCH(bool, structureCheckAddsEditorColumns);
    Fixture& fixture = *_fixture;
    // The file must be in place before the service is first used; otherwise the service would
    // create a new one and there would be nothing to upgrade.
    buildFile(QDir(fixture.workingDirectory()).filePath(QStringLiteral("corvane.db")), shape, version);

    // Created after the file is built and before the opening, because the messages checked below
    // are printed while the service opens.
    ConsoleCapture capture;
    corvane::test::waitFor(fixture.database().database());

    // Holds for the row marked 7 as well: opening brings the marker down to 6, not only up.
    QCOMPARE(userVersion(fixture), qint64(6));
    QCOMPARE(columnNames(fixture, QStringLiteral("employees")), employeeColumns);
    // One expected list is enough for all rows: the columns that later versions gave leave_records
    // stand at its end in a new file too, so appending them yields the same order.
    QCOMPARE(columnNames(fixture, QStringLiteral("leave_records")), kLeaveRecordColumnNames);
    // buildFile() leaves system_config empty, so this row was written during opening. An old file
    // gets the structure marker alone, without the default_username and hide_political_status rows
    // of a new file.
    QCOMPARE(configRows(fixture), QStringList{QStringLiteral("database_version=4")});
    // In the row of shape 3 marked 7, edited_by and edited_at are missing when the structure check
    // runs, and each is reported on a line of its own, hence 2. In the other rows the columns
    // exist by then, through the upgrade or from the start.
    QCOMPARE(linesContaining(capture, QStringLiteral("数据库缺少")).size(),
             structureCheckAddsEditorColumns ? 2 : 0);
    QVERIFY(capture.contains(QStringLiteral("数据库结构检查完成，确保所有必要的列都存在")));
    // The data stays.
    QCOMPARE(fixture.select(QStringLiteral("SELECT id FROM employees")).size(), 1);
    const QList<Row> records =
        fixture.select(QStringLiteral("SELECT id, include_holidays, edited_by FROM leave_records"));
    QCOMPARE(records.size(), 1);
    // The fallback 0 can't be mistaken for the record's id 5.
    QCOMPARE(records.first().integerOr(QStringLiteral("id"), 0), qint64(5));
    QVERIFY(records.first().isMissing(QStringLiteral("edited_by")));
}

void TestDatabaseOpen::failedUpgradeLeavesTheFileAsItWas()
{
    if (onTestServer())
        QSKIP(kFileOnly);
    Fixture& fixture = *_fixture;
    const QString path = QDir(fixture.workingDirectory()).filePath(QStringLiteral("corvane.db"));
    // From version 3 the editor columns are still to come before the resignation columns, so there
    // is work already done when the failure strikes. That is what makes the rollback visible
    // below.
    buildFile(path, 3, 3);
    // The last upgrade step will fail: the column exists already.
    onOwnConnection(path, [](QSqlDatabase& db) {
        corvane::execSql(db,
                         QStringLiteral("ALTER TABLE employees ADD COLUMN is_resigned INTEGER DEFAULT 0"));
    });

    QVERIFY_THROWS_EXCEPTION(corvane::DatabaseError, corvane::test::waitFor(fixture.database().database()));

    // Read on a connection of the test's own, so that the service gets no chance to open or change
    // the file again before it is looked at. user_version is stored in the file's header and takes
    // part in the transaction, so it falls back to 3 together with the columns.
    onOwnConnection(path, [](QSqlDatabase& db) {
        QCOMPARE(corvane::selectRows(db, QStringLiteral("PRAGMA user_version"))
                     .first()
                     .integerOr(QStringLiteral("user_version"), -1),
                 qint64(3));
        // The editor columns belong to the step before the failing one. Their absence shows that
        // the steps share one transaction, not one each.
        QVERIFY(!corvane::tableColumns(db, QStringLiteral("leave_records"))
                     .contains(QStringLiteral("edited_by")));
        // No structure marker either: after a failed upgrade nothing of the later opening work may
        // remain.
        QVERIFY(corvane::selectRows(db, QStringLiteral("SELECT * FROM system_config")).isEmpty());
    });
}

void TestDatabaseOpen::onlyFilesBelowSixNeedTheExclusiveTransaction_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<bool>("opensUnderLock");
    QTest::addRow("at 6: no transaction, opens beside a writer") << 6 << true;
    QTest::addRow("at 5: the upgrade waits for the exclusive lock") << 5 << false;
}

void TestDatabaseOpen::onlyFilesBelowSixNeedTheExclusiveTransaction()
{
    if (onTestServer())
        QSKIP(kFileOnly);
    QFETCH(int, version);
    QFETCH(bool, opensUnderLock);
    Fixture& fixture = *_fixture;
    const QString path = QDir(fixture.workingDirectory()).filePath(QStringLiteral("corvane.db"));
    // Both rows have the same columns and differ in user_version only, so the different outcome
    // comes from the version check alone.
    buildFile(path, 5, version);
    DatabaseEnvironment environment = fixture.environment();
    // With a timeout of 0 SQLite reports a lock conflict at once. Qt's driver would otherwise keep
    // retrying for some seconds, which would slow the test down without changing its result.
    environment.connectOptions = [] { return QStringLiteral("QSQLITE_BUSY_TIMEOUT=0"); };
    // The option is read for new connections, so the service is set up anew with the changed
    // environment before anything opens the file.
    DatabaseService& service = fixture.reinstallDatabase(environment);

    // Another connection holds the write lock: reading works, taking an exclusive lock fails.
    const QString name = QStringLiteral("test-writer");
    {
        QSqlDatabase writer = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        writer.setDatabaseName(path);
        QVERIFY(writer.open());
        // BEGIN IMMEDIATE takes SQLite's reserved lock without writing anything. In the default
        // journal mode others can still read, but a second writer or a BEGIN EXCLUSIVE gets a busy
        // error.
        corvane::execSql(writer, QStringLiteral("BEGIN IMMEDIATE"));
        ConsoleCapture capture;
        if (opensUnderLock) {
            corvane::test::waitFor(service.database());
            // Only the marker write of the structure check needed the lock; it is reported.
            QCOMPARE(linesContaining(capture, QStringLiteral("确保数据库结构失败: ")).size(), 1);
        } else {
            // The file at version 5 needs the exclusive transaction for its upgrade, can't get it,
            // and the opening fails as a whole instead of going on with the old schema.
            QVERIFY_THROWS_EXCEPTION(corvane::DatabaseError, corvane::test::waitFor(service.database()));
        }
        // The lock has to be released before the version is read at the end, since that read may
        // have to upgrade the file first.
        corvane::execSql(writer, QStringLiteral("ROLLBACK"));
        writer.close();
    }
    QSqlDatabase::removeDatabase(name);
    // For version 5 this shows that the failed opening had no lasting effect: with the lock gone,
    // the next use opens the file again and upgrades it from 5 to 6. For version 6 the number was
    // right from the start.
    QCOMPARE(userVersion(fixture), qint64(6));
}

void TestDatabaseOpen::failedOpenIsNotKept()
{
    if (onTestServer())
        QSKIP(kFileOnly);
    Fixture& fixture = *_fixture;
    const QString path = QDir(fixture.workingDirectory()).filePath(QStringLiteral("corvane.db"));
    {
        // The block closes the file, and so writes out its contents, before the service reads it.
        // 4096 bytes of 'x' lack the header of an SQLite file, so the engine rejects it as no
        // database.
        QFile garbage(path);
        QVERIFY(garbage.open(QIODevice::WriteOnly));
        garbage.write(QByteArray(4096, 'x'));
    }
    QVERIFY_THROWS_EXCEPTION(corvane::DatabaseError, corvane::test::waitFor(fixture.database().database()));
    // A second call through another method must fail in the same way: the broken connection is not
    // handed out as if it were open.
    QVERIFY_THROWS_EXCEPTION(corvane::DatabaseError,
                             corvane::test::waitFor(fixture.database().getEmployees()));

    // On Windows a file that is still open can't be removed this way, so there the step also
    // depends on the failed opening having let go of it.
    QVERIFY(QFile::remove(path));
    // The same service object now opens successfully without being set up again. Zero employees
    // means a newly created, empty file.
    QCOMPARE(corvane::test::waitFor(fixture.database().getEmployees()).size(), 0);
    // The path is still the one in the working directory: unreadable contents are no reason to
    // move to the documents directory.
    QCOMPARE(corvane::test::waitFor(fixture.database().getDatabasePath()), path);
    QCOMPARE(userVersion(fixture), qint64(6));
}

void TestDatabaseOpen::writableWorkingDirectoryHoldsTheFile()
{
    if (onTestServer())
        QSKIP(kFileOnly);
    Fixture& fixture = *_fixture;
    // The place is chosen, and reported, on the first use of the service, so the capture has to
    // come before it.
    ConsoleCapture capture;
    const QString path = corvane::test::waitFor(fixture.database().getDatabasePath());
    QCOMPARE(path, QDir(fixture.workingDirectory()).filePath(QStringLiteral("corvane.db")));
    QVERIFY(capture.contains(QStringLiteral("使用应用安装目录存储数据库: ") + fixture.workingDirectory()));
    // Deciding on the directory must leave nothing behind: no test file here and, in the next
    // check, no Corvane folder in the documents directory.
    QVERIFY(!QFile::exists(QDir(fixture.workingDirectory()).filePath(QStringLiteral("write_test.tmp"))));
    QVERIFY(!QDir(fixture.documentsDirectory()).exists(QStringLiteral("Corvane")));
}

// The probe can refuse in two ways, by returning a text or by throwing. Each leads to the same
// move but has a message of its own, ending in the text the probe supplied.
void TestDatabaseOpen::unwritableWorkingDirectoryMovesToDocumentsAndCopiesOnce_data()
{
    QTest::addColumn<bool>("probeThrows");
    QTest::addColumn<QString>("reason");
    QTest::addRow("the probe cannot write")
        << false << QStringLiteral("应用目录无写入权限，将使用用户文档目录: 拒绝访问");
    QTest::addRow("the probe fails otherwise")
        << true << QStringLiteral("检查应用目录权限时出错: 无法读取目录");
}

void TestDatabaseOpen::unwritableWorkingDirectoryMovesToDocumentsAndCopiesOnce()
{
    if (onTestServer())
        QSKIP(kFileOnly);
    QFETCH(bool, probeThrows);
    QFETCH(QString, reason);
    Fixture& fixture = *_fixture;
    const QString workingFile = QDir(fixture.workingDirectory()).filePath(QStringLiteral("corvane.db"));
    buildFile(workingFile, 5, 6);
    DatabaseEnvironment environment = fixture.environment();
    // Stands in for the real write check, so the test needs no directory with restricted rights,
    // which would behave differently between systems and users. A non-empty return value is the
    // reason why writing is impossible.
    environment.writeProbe = [probeThrows](const QString&) -> QString {
        if (probeThrows)
            throw corvane::IoError(QStringLiteral("无法读取目录"));
        return QStringLiteral("拒绝访问");
    };
    const QString folder = QDir(fixture.documentsDirectory()).filePath(QStringLiteral("Corvane"));
    const QString documentsFile = QDir(folder).filePath(QStringLiteral("corvane.db"));

    {
        ConsoleCapture capture;
        DatabaseService& service = fixture.reinstallDatabase(environment);
        QCOMPARE(corvane::test::waitFor(service.getDatabasePath()), documentsFile);
        // The one employee is E1 from buildFile(). A new file in the documents directory would
        // have had none.
        QCOMPARE(corvane::test::waitFor(service.getEmployees()).size(), 1); // the copy, opened
        QVERIFY(capture.contains(reason));
        QVERIFY(capture.contains(QStringLiteral("使用用户文档目录存储数据库: ") + folder));
        QVERIFY(capture.contains(QStringLiteral("已将数据库从程序目录复制到用户目录: ") + documentsFile));
    }
    // A later start uses the copy and never copies again.
    onOwnConnection(workingFile,
                    [](QSqlDatabase& db) { corvane::execSql(db, QStringLiteral("DELETE FROM employees")); });
    {
        // A capture of its own for the second start; the copy message of the first start would
        // otherwise spoil the check that none is printed.
        ConsoleCapture capture;
        DatabaseService& service = fixture.reinstallDatabase(environment);
        // The working file has no employees any more, while the copy still has one. Copying again
        // would overwrite it and give 0 here.
        QCOMPARE(corvane::test::waitFor(service.getEmployees()).size(), 1);
        QVERIFY(!capture.contains(QStringLiteral("已将数据库从程序目录复制到用户目录")));
    }
}

// Each row gives the statements that change a database of the current version, the level then
// expected, and the start of an error message, or an empty text if none is checked.
void TestDatabaseOpen::structureLevel_data()
{
    QTest::addColumn<QStringList>("statements");
    QTest::addColumn<int>("level");
    QTest::addColumn<QString>("printed");
    // 7 is returned as it stands, though the columns are those of level 4: a readable marker is
    // neither limited nor compared with the real columns.
    QTest::addRow("the marker decides")
        << QStringList{QStringLiteral("UPDATE system_config SET value = '7' WHERE key = 'database_version'")}
        << 7 << QString();
    QTest::addRow("no marker, editor columns present")
        << QStringList{QStringLiteral("DELETE FROM system_config WHERE key = 'database_version'")} << 4
        << QString();
    // Dropping edited_by alone is enough to fall to level 3, although edited_at is still there.
    QTest::addRow("no marker, no editor columns, quota column present")
        << QStringList{QStringLiteral("DELETE FROM system_config WHERE key = 'database_version'"),
                       QStringLiteral("ALTER TABLE leave_records DROP COLUMN edited_by")}
        << 3 << QString();
    // An unreadable marker does not fall back to looking at the columns, which would give 4. It is
    // reported and yields the lowest level, 1.
    QTest::addRow("a marker that is not a number")
        << QStringList{QStringLiteral(
               "UPDATE system_config SET value = 'vier' WHERE key = 'database_version'")}
        << 1 << QStringLiteral("获取数据库版本失败: ");
}

void TestDatabaseOpen::structureLevel()
{
    QFETCH(QStringList, statements);
    QFETCH(int, level);
    QFETCH(QString, printed);
    Fixture& fixture = *_fixture;
    for (const QString& statement : statements)
        fixture.exec(statement);
    // Set up after the statements, so only messages of the version query itself are counted.
    ConsoleCapture capture;
    QCOMPARE(corvane::test::waitFor(DatabaseServiceProbe::getDatabaseVersion(fixture.database())), level);
    if (!printed.isEmpty())
        QCOMPARE(linesContaining(capture, printed).size(), 1);
}

void TestDatabaseOpen::structureCheckAddsTheIndexes_data()
{
    QTest::addColumn<QString>("index");
    QTest::addColumn<QString>("columns");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QVariantList>("values");
    QTest::addColumn<int>("found");
    const corvane::SqlDialect dialect =
        onTestServer() ? corvane::SqlDialect::Server : corvane::SqlDialect::Sqlite;
    // The statement and its values belong together: the values fill the question marks in order.
    // The lower-case 'e1' is deliberate, as the stored id is 'E1'; finding it takes a search that
    // ignores case, which an index with plain comparison could not serve.
    const auto [own, ownValues] =
        DatabaseService::ownLeaveRecordsStatement(QStringLiteral("e1"), {}, dialect);
    QTest::addRow("one employee's records by id")
        << QStringLiteral("idx_leave_records_employee_id_nocase")
        << QStringLiteral("leave_records(employee_id COLLATE NOCASE)") << own << ownValues << 1;
    // With a type and a period too (the compensatory balance), the id still picks the rows:
    // the type's index would read every record of the type and period.
    LeaveRecordQuery ownCompensatory;
    // The filter fits the record from buildFile(): its type matches and 2024-03-05 lies between
    // 2023-01-01 and 2024-12-31, so one record is expected.
    ownCompensatory.leaveTypes = QStringList{QStringLiteral("事假")};
    ownCompensatory.startDate = corvane::Moment::fromDate(QDate(2023, 1, 1));
    ownCompensatory.endDate = corvane::Moment::fromDate(QDate(2024, 12, 31));
    const auto [ownTyped, ownTypedValues] =
        DatabaseService::ownLeaveRecordsStatement(QStringLiteral("e1"), ownCompensatory, dialect);
    QTest::addRow("one employee's records of a type and period by id")
        << QStringLiteral("idx_leave_records_employee_id_nocase")
        << QStringLiteral("leave_records(employee_id COLLATE NOCASE)") << ownTyped << ownTypedValues << 1;
    // One type over two years, as the query tab's statistics read the compensatory leave.
    LeaveRecordQuery compensatory;
    // The same type and period as above but without an employee, so the type and the end date are
    // all that can narrow the search and the other index is expected.
    compensatory.leaveTypes = QStringList{QStringLiteral("事假")};
    compensatory.startDate = corvane::Moment::fromDate(QDate(2023, 1, 1));
    compensatory.endDate = corvane::Moment::fromDate(QDate(2024, 12, 31));
    const auto [typed, typedValues] = DatabaseService::leaveRecordsStatement(compensatory, dialect);
    QTest::addRow("records of a type ending after a day")
        << QStringLiteral("idx_leave_records_type_end_date")
        << QStringLiteral("leave_records(leave_type, end_date)") << typed << typedValues << 1;
}

void TestDatabaseOpen::structureCheckAddsTheIndexes()
{
    QFETCH(QString, index);
    QFETCH(QString, columns);
    QFETCH(QString, sql);
    QFETCH(QVariantList, values);
    QFETCH(int, found);
    Fixture& fixture = *_fixture;
    if (onTestServer()) {
        // The server's index is on the case-folded expression; its search must fold the same
        // way to use it. The tables are nearly empty: only a plan without table scans shows
        // whether the index can serve the search.
        const QList<Row> made = fixture.select(
            QStringLiteral("SELECT indexdef::text AS sql FROM pg_indexes WHERE indexname = ?"), {index});
        // Only the name and the table are checked on the server. `columns` is written in SQLite's
        // syntax, and the server's own text for the case-folded expression would not contain it.
        QCOMPARE(made.size(), 1);
        QVERIFY(made.first()
                    .textOr(QStringLiteral("sql"), {})
                    .contains(QStringLiteral(" ON public.leave_records ")));
        // The server prepares no EXPLAIN: the values go in as literals.
        QString literal = sql;
        // Search position for the next placeholder. It is moved behind each inserted literal, so a
        // question mark inside a value is not taken for a placeholder. With "a = ? AND b = ?" and
        // the value x, the mark is at 4, 'x' takes three characters, and the search goes on from
        // 7.
        qsizetype from = 0;
        for (const QVariant& value : values) {
            const qsizetype mark = literal.indexOf(u'?', from);
            // Fails if there are more values than placeholders, before replace() is given an index
            // of -1.
            QVERIFY(mark >= 0);
            // Texts are quoted with inner quotes doubled, so O'Neil becomes 'O''Neil'; other types
            // go in as their plain text, without quotes.
            const QString text = value.typeId() == QMetaType::QString
                                     ? u'\'' + value.toString().replace(u'\'', QStringLiteral("''")) + u'\''
                                     : value.toString();
            literal.replace(mark, 1, text);
            from = mark + text.size();
        }
        // A setting of the session, so it affects the EXPLAIN only if both run on the same
        // connection. It is reset afterwards so that later statements are planned normally.
        fixture.exec(QStringLiteral("SET enable_seqscan = off"));
        QStringList plan;
        // EXPLAIN returns one text column, with one row per line of the plan. Taking the first
        // entry avoids depending on the column's name.
        for (const Row& row : fixture.select(QStringLiteral("EXPLAIN ") + literal))
            plan.append(row.entries().front().second.toString());
        fixture.exec(QStringLiteral("RESET enable_seqscan"));
        // The server words it in two ways: "Index Scan using <index> on <table>" and "Bitmap Index
        // Scan on <index>". Either one shows that the index serves the search.
        QVERIFY2(plan.join(QLatin1Char('|')).contains(QStringLiteral(" on ") + index) ||
                     plan.join(QLatin1Char('|')).contains(QStringLiteral(" using ") + index),
                 qPrintable(plan.join(QLatin1Char('|'))));
        // `found` is not compared on the server: the record it counts comes from buildFile(),
        // which only the file branch below calls.
        return;
    }
    // A file of the current version written before the indexes existed.
    buildFile(QDir(fixture.workingDirectory()).filePath(QStringLiteral("corvane.db")), 5, 6);
    // buildFile() creates no index, so one found here was added when the service opened the file,
    // even though version 6 runs no upgrade step.
    const QList<Row> made = fixture.select(
        QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'index' AND name = ?"), {index});
    QCOMPARE(made.size(), 1);
    // sqlite_master keeps the text of CREATE INDEX as it was written, so `columns` has to match it
    // down to spacing and case.
    QVERIFY(made.first().textOr(QStringLiteral("sql"), {}).contains(columns));

    // The search uses it.
    QStringList plan;
    // Unlike the server, SQLite accepts bound values here, so the statement is explained exactly
    // as the service builds it.
    for (const Row& row : fixture.select(QStringLiteral("EXPLAIN QUERY PLAN ") + sql, values))
        plan.append(row.textOr(QStringLiteral("detail"), {}));
    // A search that uses the index reads like "SEARCH leave_records USING INDEX <index> (...)". A
    // plan that answers from the index alone says "USING COVERING INDEX" and would not match.
    QVERIFY2(plan.join(QLatin1Char('|')).contains(QStringLiteral("USING INDEX ") + index),
             qPrintable(plan.join(QLatin1Char('|'))));
    // Runs the same statement for real: using the right index is worth nothing if the search then
    // misses the record.
    QCOMPARE(fixture.select(sql, values).size(), found);
}

// Gives the program a QCoreApplication, which is enough for an event loop without a display. The
// generated moc file is included below because a class with Q_OBJECT is declared in this source
// file and not in a header.
QTEST_GUILESS_MAIN(TestDatabaseOpen)
#include "test_database_open.moc"
