/*
 * Holds the server's version of the program's tables against SQLite's, with SQLite as the
 * reference. A test first gets a new server database with the schema created in it and an
 * in-memory SQLite database with the same tables; then it runs matching statements on both sides
 * and compares rows, refusals or new ids. Expected values thus mostly come from SQLite itself and
 * not from constants. The helpers named `column` on both sides return the first column as texts in
 * row order, so that two lists can be compared directly.
 */
#include "core/server_fixture.h"
#include "models/schema.h"
#include "services/server_connection.h"
#include "services/server_schema.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

#include <memory>

using corvane::ServerConnection;
using corvane::ServerError;
using corvane::test::ServerDatabase;
using namespace Qt::StringLiterals;
namespace schema = corvane::schema;
namespace server = corvane::server;

Q_DECLARE_METATYPE(QList<QStringList>)

namespace {

// The SQLite side of each comparison: the tables as the program creates them, in memory.
class SqliteTables {
public:
    // Opens the database under a fixed connection name, by which defaultsAsSqlite() finds it
    // again; two objects of this class at once would share that name. The tables come before the
    // indexes, which refer to them.
    SqliteTables()
    {
        _db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("sqlite-side"));
        _db.setDatabaseName(QStringLiteral(":memory:"));
        if (!_db.open())
            qFatal("no in-memory SQLite database");
        exec(schema::employees().createStatement());
        exec(schema::leaveRecords().createStatement());
        for (const char* statement : schema::otherTables())
            exec(QString::fromUtf8(statement));
        for (const schema::Index& index : schema::indexes())
            exec(index.createStatement());
    }
    // Qt wants no QSqlDatabase handle left when a connection is removed, so the member is replaced
    // by an empty one first. The in-memory tables vanish with the close.
    ~SqliteTables()
    {
        _db.close();
        _db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("sqlite-side"));
    }

    // False when SQLite refuses the statement (a unique index, say).
    bool exec(const QString& sql, const QVariantList& values = {})
    {
        QSqlQuery query(_db);
        // A statement that cannot even be prepared ends the whole program through qFatal(). One
        // that is prepared but refused when run, such as a duplicate in a unique index, comes back
        // as false for the caller to check.
        if (!query.prepare(sql))
            qFatal("SQLite refused %s: %s", qPrintable(sql), qPrintable(query.lastError().text()));
        for (const QVariant& value : values)
            query.addBindValue(value);
        if (query.exec())
            return true;
        qInfo("SQLite refused it: %s", qPrintable(query.lastError().text()));
        return false;
    }
    // Returns the first column of the rows. A refusal here ends the program, since no caller
    // expects one from a query.
    QStringList column(const QString& sql, const QVariantList& values = {})
    {
        QSqlQuery query(_db);
        query.prepare(sql);
        for (const QVariant& value : values)
            query.addBindValue(value);
        if (!query.exec())
            qFatal("SQLite refused %s: %s", qPrintable(sql), qPrintable(query.lastError().text()));
        QStringList texts;
        while (query.next())
            texts.append(query.value(0).toString());
        return texts;
    }

private:
    QSqlDatabase _db;
};

// The server's counterpart of SqliteTables::column(), with the same shape of result. A refused
// statement throws ServerError.
QStringList column(ServerConnection& connection, const QString& sql, const QVariantList& values = {})
{
    const corvane::ServerResult result = connection.exec(sql, values);
    QStringList texts;
    for (int row = 0; row < result.rowCount(); ++row)
        texts.append(result.text(row, 0));
    return texts;
}

// Creates every table and index as the program does on a new server database: the tables
// without the columns added later, then those columns, as the upgrade adds them.
void createSchema(ServerConnection& connection)
{
    for (const QString& statement : server::createStatements())
        connection.exec(statement);
    // An added column goes to the end of its table, so the later columns are added in the order of
    // the schema's list. columnsInSchemaOrder() checks the order that results.
    for (const schema::Table* table : schema::tables()) {
        for (size_t column = 0; column < table->columns.size(); ++column) {
            if (table->columns[column].addedLater)
                connection.exec(server::addColumnStatement(*table, int(column)));
        }
    }
}

// A leave record with only the columns an insert must give.
const QString kInsertRecord = QStringLiteral(
    "INSERT INTO leave_records (employee_id, employee_name, department, leave_type, start_date, "
    "start_period, "
    "end_date, end_period, days, created_at) VALUES (%1, '某某', '办公室', '事假', '2024-01-02', '上午', "
    "'2024-01-02', '下午', 1.0, '2024-01-02T08:00:00.000')");

} // namespace

class TestServerSchema : public QObject {
    Q_OBJECT

    std::unique_ptr<ServerDatabase> _database;
    // Declared after _database, so it is destroyed before it even when cleanup() has not run.
    std::unique_ptr<ServerConnection> _server;
    std::unique_ptr<SqliteTables> _sqlite;

    // Builds both sides and returns false, with nothing made, when no test server is configured.
    // Within this class the name hides QObject::connect().
    bool connect()
    {
        const std::optional<corvane::ServerSettings> cluster = corvane::test::testServerSettings();
        if (!cluster)
            return false;
        _database = std::make_unique<ServerDatabase>(*cluster);
        _server = std::make_unique<ServerConnection>(_database->settings());
        // The schema must stand before a test body runs, because the tests insert into its tables
        // without creating them.
        createSchema(*_server);
        _sqlite = std::make_unique<SqliteTables>();
        return true;
    }

private slots:
    void init()
    {
        if (!connect())
            QSKIP(corvane::test::kNoTestServer);
    }
    void cleanup()
    {
        // The connection is closed before the database it is open on is released.
        _sqlite.reset();
        _server.reset();
        _database.reset();
    }

    // Reads the column names back from the server's catalogue in their stored order and compares
    // them with the schema's list. Other code here pairs columns by position, so a right set in a
    // wrong order is a failure too.
    void columnsInSchemaOrder()
    {
        for (const schema::Table* table : schema::tables()) {
            const QStringList names = column(
                *_server,
                QStringLiteral("SELECT column_name FROM information_schema.columns WHERE table_name = $1 "
                               "ORDER BY ordinal_position"),
                {table->nameText()});
            QCOMPARE(names, table->columnNames());
        }
        // A second run of the creation's index step and of the upgrade's column step changes
        // nothing: the structure check makes both at every start.
        for (const schema::Index& index : schema::indexes())
            _server->exec(server::createIndexStatement(index));
        // Nothing is compared after these statements: exec() throws on a refusal, and an exception
        // would fail the test.
        _server->exec(server::addColumnStatement(schema::leaveRecords(), schema::LeaveEditedAt));
    }

    // Inserts a record with the required columns alone on both sides, then compares the whole
    // rows, so that the columns left out show the defaults the two databases filled in.
    void defaultsAsSqlite()
    {
        // Here %1 is replaced by a quoted SQL literal. Other tests put a placeholder there and
        // bind the id.
        _server->exec(kInsertRecord.arg(QStringLiteral("'E1'")));
        QVERIFY(_sqlite->exec(kInsertRecord.arg(QStringLiteral("'E1'"))));
        const corvane::ServerResult stored =
            _server->exec(server::selectAllStatement(schema::leaveRecords()));
        // Looks up the connection SqliteTables opened. It has to be this one, as a second
        // in-memory database would be empty.
        QSqlQuery sqlite(QSqlDatabase::database(QStringLiteral("sqlite-side")));
        QVERIFY(sqlite.exec(QStringLiteral("SELECT * FROM leave_records")));
        QVERIFY(sqlite.next());
        QCOMPARE(stored.rowCount(), 1);
        for (int c = 0; c < stored.columnCount(); ++c) {
            const QVariant expected = sqlite.value(c);
            // NULL is compared by itself first, because a NULL and an empty default would
            // otherwise look alike as texts.
            QCOMPARE(stored.isNull(0, c), expected.isNull());
            // Numbers are compared as numbers, so it does not matter whether a side writes 1.0 or
            // 1. A NULL in such a column takes this branch as well and would read as 0 from
            // SQLite's QVariant, which real() then has to match.
            if (schema::leaveRecords().columns[size_t(c)].type == schema::SqlType::Real)
                QCOMPARE(stored.real(0, c), expected.toDouble());
            else if (!expected.isNull())
                QCOMPARE(stored.text(0, c), expected.toString());
        }
    }

    // After rows stored with their own ids, the next record gets the id SQLite's
    // AUTOINCREMENT gives it: one past the largest.
    void identityGoesOnAfterGivenIds()
    {
        for (const schema::Table* table : schema::tables()) {
            const QString resync = server::resyncIdentityStatement(*table);
            const char* key = table->columns[0].constraint;
            // The resync statement must be empty exactly for the tables whose first column is not
            // an AUTOINCREMENT key; those have no counter to move.
            QCOMPARE(resync.isEmpty(), key == nullptr || qstrcmp(key, "PRIMARY KEY AUTOINCREMENT") != 0);
        }
        const QString given = u"INSERT INTO leave_types (id, name) VALUES (7, 'given')"_s;
        const QString next = u"INSERT INTO leave_types (name) VALUES ('next')"_s;
        QVERIFY(_sqlite->exec(given));
        QVERIFY(_sqlite->exec(next));
        _server->exec(given);
        // An id given by hand does not move a PostgreSQL sequence. Without this step the next
        // insert would start from the old counter and get 1, where SQLite gives 8.
        _server->exec(server::resyncIdentityStatement(schema::leaveTypes()));
        _server->exec(next);
        const QString ids = u"SELECT id FROM leave_types ORDER BY id"_s;
        QCOMPARE(column(*_server, ids), _sqlite->column(ids));
        // Emptied and given a smaller id: the next one still goes past every id given before.
        const QString emptied = u"DELETE FROM leave_types"_s;
        // SQLite remembers 8 as the largest id it ever gave, even with the table emptied. After
        // the row with id 3 the next is therefore 9. A resync that looked at the stored rows alone
        // would give 4.
        const QString smaller = u"INSERT INTO leave_types (id, name) VALUES (3, 'smaller')"_s;
        QVERIFY(_sqlite->exec(emptied));
        QVERIFY(_sqlite->exec(smaller));
        QVERIFY(_sqlite->exec(next));
        _server->exec(emptied);
        _server->exec(smaller);
        _server->exec(server::resyncIdentityStatement(schema::leaveTypes()));
        _server->exec(next);
        QCOMPARE(column(*_server, ids), _sqlite->column(ids));
        // On an empty table too.
        _server->exec(server::resyncIdentityStatement(schema::workdays()));
        // The resync just before had no largest id to work from and must still leave 1 as the
        // first id.
        _server->exec(u"INSERT INTO workdays (date, type) VALUES ('2024-01-01', 'holiday')"_s);
        QCOMPARE(column(*_server, u"SELECT id FROM workdays"_s), QStringList{u"1"_s});
    }

    // Pairs of ids in one unique index on the folded form: refused where SQLite's NOCASE
    // refuses them, kept apart where it keeps them apart.
    void caseFoldingAsNocase_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        // True where the second id must be refused after the first. SQLite's answer is checked
        // against this column too, so a wrong expectation here shows up.
        QTest::addColumn<bool>("clash");
        QTest::addRow("ASCII case") << QStringLiteral("ab12Z") << QStringLiteral("AB12z") << true;
        QTest::addRow("same text") << QStringLiteral("E001") << QStringLiteral("E001") << true;
        QTest::addRow("accented capital") << QStringLiteral("É01") << QStringLiteral("é01") << false;
        QTest::addRow("Greek sigma") << QStringLiteral("Σ") << QStringLiteral("σ") << false;
        QTest::addRow("Cyrillic") << QStringLiteral("Д7") << QStringLiteral("д7") << false;
        QTest::addRow("fullwidth letters") << QStringLiteral("Ａ1") << QStringLiteral("ａ1") << false;
        // Unicode rules turn the Kelvin sign into a plain k, but NOCASE folds just the 26 ASCII
        // letters. A server folding by locale could merge pairs like this one.
        QTest::addRow("Kelvin sign") << QStringLiteral("\u212A9") << QStringLiteral("k9") << false;
        QTest::addRow("dotted capital I") << QStringLiteral("\u0130") << QStringLiteral("i") << false;
        QTest::addRow("sharp s") << QStringLiteral("STRASSE") << QStringLiteral("straße") << false;
        QTest::addRow("Chinese") << QStringLiteral("张三") << QStringLiteral("张三") << true;
        // NOCASE folds case and does not trim, so the blank keeps the two ids apart.
        QTest::addRow("trailing blank") << QStringLiteral("e1") << QStringLiteral("E1 ") << false;
    }
    void caseFoldingAsNocase()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(bool, clash);
        // The index is the rule under test: NOCASE on this side, the caseFolded() expression on
        // the server's. Both are made on empty tables, before the two inserts.
        QVERIFY(_sqlite->exec(QStringLiteral("CREATE UNIQUE INDEX probe ON employees (id COLLATE NOCASE)")));
        _server->exec(QStringLiteral("CREATE UNIQUE INDEX probe ON employees (") +
                      server::caseFolded(u"id"_s) + u')');
        // The text serves both databases: %1 becomes SQLite's ? or the server's $1, and the id is
        // bound in either case.
        const QString insert =
            QStringLiteral("INSERT INTO employees (id, name, gender, department, position, "
                           "identity, political_status, work_start_date) "
                           "VALUES (%1, '某', '男', '部', '岗', '员', '群众', '2020-01-01')");
        QVERIFY(_sqlite->exec(insert.arg(u"?"_s), {first}));
        _server->exec(insert.arg(QStringLiteral("$1")), {first});
        // exec() returns false on a refusal, so its negation is the clash.
        QCOMPARE(!_sqlite->exec(insert.arg(u"?"_s), {second}), clash);
        try {
            _server->exec(insert.arg(QStringLiteral("$1")), {second});
            // Reached when the server took the second id, which is right just for pairs that do
            // not clash. The handler below covers the opposite case and also checks that
            // uniqueness was the reason.
            QVERIFY(!clash);
        } catch (const ServerError& error) {
            QVERIFY2(clash, qPrintable(error.message()));
            QCOMPARE(error.sqlState(), QStringLiteral("23505"));
        }
    }

    // The look-up of one employee's records by id finds what SQLite's "= ? COLLATE NOCASE"
    // finds, through the index.
    void idLookUpUsesTheIndex()
    {
        // e1 and E1 are one id under the folding, é1 and É1 are two, and e10 would show a
        // comparison that matches beginnings.
        const QStringList ids = {u"e1"_s, u"E1"_s, u"é1"_s, u"É1"_s, u"e10"_s};
        for (const QString& id : ids) {
            QVERIFY(_sqlite->exec(kInsertRecord.arg(u"?"_s), {id}));
            _server->exec(kInsertRecord.arg(QStringLiteral("$1")), {id});
        }
        // The column and the parameter are folded by the same function. PostgreSQL uses an index
        // on an expression when the query repeats that expression, so the column side has to be
        // written as it is in the index. The cast gives the parameter its type.
        const QString lookUp = QStringLiteral("SELECT employee_id FROM leave_records WHERE ") +
                               server::caseFolded(u"employee_id"_s) + QStringLiteral(" = ") +
                               server::caseFolded(u"$1::text"_s) + QStringLiteral(" ORDER BY id");
        // E1 finds both e1 and E1, in the order they were inserted. The probe e finds nothing, so
        // two empty lists must agree as well.
        for (const QString& probe : {u"E1"_s, u"é1"_s, u"É1"_s, u"e"_s}) {
            QCOMPARE(column(*_server, lookUp, {probe}),
                     _sqlite->column(
                         QStringLiteral(
                             "SELECT employee_id FROM leave_records WHERE employee_id = ? COLLATE NOCASE "
                             "ORDER BY id"),
                         {probe}));
        }
        // With five rows the planner would rather read the whole table. With sequential scans
        // discouraged, the index shows up in the plan if the condition can use it. The setting
        // lasts for this session, which cleanup() closes.
        _server->exec(QStringLiteral("SET enable_seqscan = off"));
        // EXPLAIN returns the plan as one text row per line, joined here for the search and for
        // the failure message.
        const QString plan = column(*_server, QStringLiteral("EXPLAIN ") + lookUp, {u"E1"_s}).join(u'\n');
        QVERIFY2(plan.contains(QStringLiteral("idx_leave_records_employee_id_nocase")), qPrintable(plan));
    }

    // SQLite's LIKE (ASCII letters in any case, "%" and "_" only, no escape) on texts that
    // tempt the other rules: wildcards and backslashes as data, non-ASCII case, line ends.
    void likeAsSqlite_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addRow("contains, ASCII case") << QStringLiteral("%abc%");
        QTest::addRow("one character") << QStringLiteral("a_c");
        // The doubled percent sign is no escape: it means the same as a single one, so both 100%
        // and 100 are found.
        QTest::addRow("percent in the data") << QStringLiteral("%100%%");
        // Here the backslash is an ordinary character and the underscore still a wildcard: a\c and
        // x\_y match, a_c does not. With PostgreSQL's default escape the pattern would look for a
        // literal underscore and find a_c.
        QTest::addRow("backslash is no escape") << QStringLiteral("%\\_%");
        QTest::addRow("backslash before percent") << QStringLiteral("a\\%");
        QTest::addRow("lone backslash") << QStringLiteral("%\\");
        QTest::addRow("accented lower") << QStringLiteral("%é%");
        QTest::addRow("accented capital") << QStringLiteral("%É%");
        // Matches 张三, but not 张 or 张三丰. Counting bytes instead of characters would break this.
        QTest::addRow("underscore is one Chinese character") << QStringLiteral("张_");
        QTest::addRow("two characters") << QStringLiteral("__");
        QTest::addRow("everything") << QStringLiteral("%");
        QTest::addRow("empty pattern") << QString(u""_s);
        // The wildcard also spans a line feed and an empty stretch, so both the text with the line
        // end and ab are found.
        QTest::addRow("across a line end") << QStringLiteral("a%b");
        QTest::addRow("sharp s") << QStringLiteral("%STRASSE%");
        QTest::addRow("fullwidth") << QStringLiteral("%ａ%");
        QTest::addRow("Kelvin sign") << QStringLiteral("\u212A%");
        QTest::addRow("exact, other case") << QStringLiteral("ABC");
        QTest::addRow("quote") << QStringLiteral("%'%");
    }
    // Stores the sample texts as employee ids, then runs one pattern through likeCondition() on
    // the server and through LIKE on SQLite. The two lists must agree in content and order.
    void likeAsSqlite()
    {
        QFETCH(QString, pattern);
        const QStringList texts = {u"abc"_s,     u"ABC"_s,    u"xAbCx"_s,   u"a_c"_s,  u"a%c"_s,  u"aXc"_s,
                                   u"ac"_s,      u"100%"_s,   u"100"_s,     u"a\\c"_s, u"a\\"_s,  u"x_y"_s,
                                   u"x\\_y"_s,   u"école"_s,  u"ÉCOLE"_s,   u"张三"_s, u"张"_s,   u"张三丰"_s,
                                   u"a\nb"_s,    u"straße"_s, u"STRASSE"_s, u"ＡＢ"_s, u"ａｂ"_s, u"k9"_s,
                                   u"\u212A9"_s, u"it's"_s,   u""_s,        u"ab"_s};
        for (const QString& text : texts) {
            QVERIFY(_sqlite->exec(kInsertRecord.arg(u"?"_s), {text}));
            _server->exec(kInsertRecord.arg(QStringLiteral("$1")), {text});
        }
        // Sorting by record id gives the order of insertion on both sides, which keeps text
        // collation out of the comparison.
        const QStringList found = column(*_server,
                                         QStringLiteral("SELECT employee_id FROM leave_records WHERE ") +
                                             server::likeCondition(u"employee_id"_s, u"$1::text"_s) +
                                             QStringLiteral(" ORDER BY id"),
                                         {pattern});
        const QStringList expected = _sqlite->column(
            QStringLiteral("SELECT employee_id FROM leave_records WHERE employee_id LIKE ? ORDER BY id"),
            {pattern});
        QCOMPARE(found, expected);
    }
};

QTEST_GUILESS_MAIN(TestServerSchema)
#include "test_server_schema.moc"
