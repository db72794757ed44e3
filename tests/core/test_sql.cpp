// The query helper: what it binds, what it reads, and its transaction.

#include "core/errors.h"
#include "core/sql.h"
#include "core/sqlite_statement.h"

#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QtTest>

#include <optional>

using corvane::Row;

// Runs the helper against a real SQLite file. Qt Test calls init before and cleanup after each
// test function and each data row, so every case starts with a new connection and an empty table
// t, and keys count from 1 again.
class TestSql : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void boundValuesKeepTheirKind_data();
    void boundValuesKeepTheirKind();
    void readValuesHaveOneTypePerKind();
    void transactionRollsBackUnlessCommitted();
    void failuresCarrySqliteText();
    void writerReusesOneStatementPerColumnSet();
    void bulkWritesKeepTheOrderAcrossGroups();

private:
    // Lives as long as the test object, so the database file outlasts a single case; that is why
    // init drops the table before creating it. The directory is deleted with the object.
    QTemporaryDir _dir;
    // Optional so that cleanup can destroy the handle while the test object lives on.
    std::optional<QSqlDatabase> _db;
};

void TestSql::init()
{
    _db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("test-sql"));
    _db->setDatabaseName(_dir.filePath(QStringLiteral("t.db")));
    QVERIFY(_db->open());
    corvane::execSql(*_db, QStringLiteral("DROP TABLE IF EXISTS t"));
    // The three columns behave differently: id is the row key, which SQLite assigns when it is
    // left out; text turns numbers into text; any has no declared type and keeps each value's own
    // kind.
    corvane::execSql(*_db,
                     QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY, text TEXT NOT NULL, any)"));
}

void TestSql::cleanup()
{
    _db->close();
    // The order matters: QSqlDatabase::removeDatabase expects no handle on the connection to be
    // left, so this copy has to go first.
    _db.reset();
    QSqlDatabase::removeDatabase(QStringLiteral("test-sql"));
}

// storedType is what SQLite's typeof reports after the insert. It is text in every row, since the
// column turns integers into text; storedText shows whether the value came through exactly.
void TestSql::boundValuesKeepTheirKind_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("storedType");
    QTest::addColumn<QString>("storedText");
    // A null QString would be bound as NULL and break the NOT NULL column.
    QTest::addRow("null QString as empty text") << QVariant(QString()) << QStringLiteral("text") << QString();
    QTest::addRow("empty text") << QVariant(QStringLiteral("")) << QStringLiteral("text") << QString();
    // A double bound into a TEXT column would be stored as "123.0".
    QTest::addRow("int as integer") << QVariant(int(123)) << QStringLiteral("text") << QStringLiteral("123");
    QTest::addRow("bool as integer") << QVariant(true) << QStringLiteral("text") << QStringLiteral("1");
    // This is 2^53 + 1, the first whole number a double cannot hold: bound as a double it would
    // become 9007199254740992.
    QTest::addRow("qint64 beyond 2^53")
        << QVariant(qint64(9007199254740993)) << QStringLiteral("text") << QStringLiteral("9007199254740993");
}

void TestSql::boundValuesKeepTheirKind()
{
    QFETCH(QVariant, value);
    QFETCH(QString, storedType);
    QFETCH(QString, storedText);
    // Through the driver and straight through SQLite, as the bulk writers bind.
    corvane::execSql(*_db, QStringLiteral("INSERT INTO t (text) VALUES (?)"), {value});
    corvane::SqliteStatement direct(*_db, QStringLiteral("INSERT INTO t (text) VALUES (?)"));
    // Parameters count from 0 here, whereas SQLite's own interface counts them from 1.
    direct.bind(0, value);
    direct.execute();
    const QList<Row> rows =
        corvane::selectRows(*_db, QStringLiteral("SELECT typeof(text) AS kind, text FROM t ORDER BY id"));
    // One row from each way of binding; both must have stored the same kind and text.
    QCOMPARE(rows.size(), 2);
    for (const Row& row : rows) {
        QCOMPARE(row.textOr(QStringLiteral("kind"), {}), storedType);
        // The fallback is a question mark, so that an empty text that was stored can be told from
        // a missing value.
        QCOMPARE(row.textOr(QStringLiteral("text"), QStringLiteral("?")), storedText);
    }
}

void TestSql::readValuesHaveOneTypePerKind()
{
    corvane::execSql(*_db,
                     QStringLiteral("INSERT INTO t (text, any) VALUES ('a', NULL), ('b', 42), ('c', 1.5), "
                                    "('d', 'x'), ('', 7)"));
    const QList<Row> rows = corvane::selectRows(*_db, QStringLiteral("SELECT any FROM t ORDER BY id"));
    QCOMPARE(rows.size(), 5);
    QVERIFY(rows.at(0).value(QStringLiteral("any")).isNull());
    QVERIFY(rows.at(0).isMissing(QStringLiteral("any")));
    // Even a small number such as 42 comes back as a 64-bit integer, so callers need to handle
    // only one integer type.
    QCOMPARE(rows.at(1).value(QStringLiteral("any")).metaType(), QMetaType::fromType<qint64>());
    QCOMPARE(rows.at(1).integerOr(QStringLiteral("any"), 0), qint64(42));
    QCOMPARE(rows.at(2).value(QStringLiteral("any")).metaType(), QMetaType::fromType<double>());
    QCOMPARE(rows.at(3).value(QStringLiteral("any")).metaType(), QMetaType::fromType<QString>());
    // "" read back is an empty text, not a missing value.
    const Row empty = corvane::selectRows(*_db, QStringLiteral("SELECT text FROM t WHERE any = 7")).first();
    QVERIFY(!empty.isMissing(QStringLiteral("text")));
    QCOMPARE(empty.value(QStringLiteral("text")).metaType(), QMetaType::fromType<QString>());

    // The bulk readers' direct statement gives the same kinds.
    corvane::SqliteStatement direct(*_db, QStringLiteral("SELECT any, text FROM t ORDER BY id"));
    QList<QVariant> values;
    QVariant emptyText;
    // Each step moves to the next row and the loop ends when there is none. Because the rows are
    // ordered by id, emptyText is left holding the text of the last one, the row inserted with ''.
    while (direct.step()) {
        values.append(direct.value(0));
        emptyText = direct.value(1);
    }
    QCOMPARE(values.size(), 5);
    QVERIFY(values.at(0).isNull());
    QCOMPARE(values.at(1), QVariant(qint64(42)));
    QCOMPARE(values.at(2), QVariant(1.5));
    QCOMPARE(values.at(3), QVariant(QStringLiteral("x")));
    QCOMPARE(emptyText.metaType(), QMetaType::fromType<QString>());
    QVERIFY(!emptyText.isNull());
}

// The first block ends without commit, so leaving the scope undoes its insert; the second commits.
// Exactly one row may remain, which also shows that a new transaction can begin after a rollback.
void TestSql::transactionRollsBackUnlessCommitted()
{
    {
        corvane::SqlTransaction transaction(*_db);
        corvane::execSql(*_db, QStringLiteral("INSERT INTO t (text) VALUES ('dropped')"));
    }
    {
        corvane::SqlTransaction transaction(*_db);
        corvane::execSql(*_db, QStringLiteral("INSERT INTO t (text) VALUES ('kept')"));
        transaction.commit();
    }
    const QList<Row> rows = corvane::selectRows(*_db, QStringLiteral("SELECT text FROM t"));
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first().textOr(QStringLiteral("text"), {}), QStringLiteral("kept"));
}

// The error must carry SQLite's own message and nothing around it, both through the driver and
// through the direct statement.
void TestSql::failuresCarrySqliteText()
{
    try {
        corvane::execSql(*_db, QStringLiteral("SELECT * FROM missing"));
        QFAIL("no error");
    } catch (const corvane::DatabaseError& error) {
        QCOMPARE(error.message(), QStringLiteral("no such table: missing"));
    }
    try {
        corvane::execSql(*_db, QStringLiteral("INSERT INTO t (id, text) VALUES (1, 'a'), (1, 'b')"));
        QFAIL("no error");
    } catch (const corvane::DatabaseError& error) {
        QCOMPARE(error.message(), QStringLiteral("UNIQUE constraint failed: t.id"));
    }
    try {
        corvane::SqliteStatement direct(*_db,
                                        QStringLiteral("INSERT INTO t (id, text) VALUES (1, 'a'), (1, 'b')"));
        // The duplicate key shows up only when the rows are written, so this statement is prepared
        // without error and fails here.
        direct.execute();
        QFAIL("no error");
    } catch (const corvane::DatabaseError& error) {
        QCOMPARE(error.message(), QStringLiteral("UNIQUE constraint failed: t.id"));
    }
    try {
        // Nothing is executed here: a missing table is found while the statement is prepared, so
        // the constructor itself has to throw.
        corvane::SqliteStatement direct(*_db, QStringLiteral("SELECT * FROM missing"));
        QFAIL("no error");
    } catch (const corvane::DatabaseError& error) {
        QCOMPARE(error.message(), QStringLiteral("no such table: missing"));
    }
}

// Alternates two column sets on one writer and checks the key that each write returns. A row
// without an id gets the highest key plus one, hence 6 after 5; replacing row 5 uses up no key, so
// the next is 7.
void TestSql::writerReusesOneStatementPerColumnSet()
{
    corvane::RowWriter writer(*_db, QStringLiteral("INSERT OR REPLACE"), QStringLiteral("t"));
    Row withId;
    withId.set(QStringLiteral("id"), QVariant(qint64(5)));
    withId.set(QStringLiteral("text"), QStringLiteral("five"));
    Row withoutId;
    withoutId.set(QStringLiteral("text"), QStringLiteral("auto"));
    QCOMPARE(writer.write(withId), qint64(5));
    QCOMPARE(writer.write(withoutId), qint64(6));
    withId.set(QStringLiteral("text"), QStringLiteral("again"));
    QCOMPARE(writer.write(withId), qint64(5));
    QCOMPARE(writer.write(withoutId), qint64(7));
    QCOMPARE(corvane::selectRows(*_db, QStringLiteral("SELECT text FROM t WHERE id = 5"))
                 .first()
                 .textOr(QStringLiteral("text"), {}),
             QStringLiteral("again"));
}

void TestSql::bulkWritesKeepTheOrderAcrossGroups()
{
    // Runs of rows with one column set go out several to a statement; a change of columns
    // and the end of a full group start the next statement. Later rows replace earlier ones.
    corvane::RowWriter writer(*_db, QStringLiteral("INSERT OR REPLACE"), QStringLiteral("t"));
    QStringList expected;
    for (int i = 0; i < 300; ++i) {
        Row row;
        // Switches the column set every 70 rows: 0-69, 140-209 and 280-299 carry an id, the others
        // leave the key to SQLite. Those keys depend on the rows already stored, so a group sent
        // too early or too late would change the result.
        if ((i / 70) % 2 == 0)
            row.set(QStringLiteral("id"), QVariant(qint64(i % 100 + 1)));
        row.set(QStringLiteral("text"), QString::number(i));
        writer.add(row);
    }
    // Added rows may still be waiting in a group that is not full, so the table is complete only
    // after this call.
    writer.flush();
    // As if written one by one: rows 0-69 take keys 1-70, 70-139 get 71-140, 140-209 replace
    // keys 41-100 and 1-10, 210-279 get 141-210, 280-299 replace 81-100.
    QStringList texts;
    for (const Row& row : corvane::selectRows(*_db, QStringLiteral("SELECT id, text FROM t ORDER BY id")))
        texts.append(row.textOr(QStringLiteral("text"), {}));
    // Three runs of 70 create new keys, 1 to 210 without a gap; the other 90 rows replace existing
    // ones. Sorted by id, key k is therefore at index k - 1.
    QCOMPARE(texts.size(), 210);
    QCOMPARE(texts.at(0), QStringLiteral("200"));   // key 1
    QCOMPARE(texts.at(10), QStringLiteral("10"));   // key 11
    QCOMPARE(texts.at(40), QStringLiteral("140"));  // key 41
    // Key 81 is written three times, by rows 80 (which gets it as 80 + 1), 180 and 280, and the
    // last one has to win.
    QCOMPARE(texts.at(80), QStringLiteral("280"));  // key 81
    QCOMPARE(texts.at(100), QStringLiteral("100")); // key 101
    QCOMPARE(texts.at(209), QStringLiteral("279")); // key 210
}

QTEST_GUILESS_MAIN(TestSql)
#include "test_sql.moc"
