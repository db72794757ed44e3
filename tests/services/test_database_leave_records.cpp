// The leave_records and system_config tables and clearing the database.

#include "core/console.h"
#include "core/console_capture.h"
#include "core/database_service_probe.h"
#include "core/errors.h"
#include "core/fixture.h"
#include "core/sql.h"
#include "core/wait.h"
#include "models/schema.h"
#include "services/all_leave_records.h"

#include <QtTest>

#include <atomic>
#include <memory>
#include <optional>

using corvane::Moment;
using corvane::Row;
using corvane::test::ConsoleCapture;
using corvane::test::Fixture;
using corvane::test::storedKindSql;
using corvane::test::TestClock;

namespace {

// The year is fixed at 2024, so the test tables name only month and day: day(3, 5) is 5 March
// 2024. Expected results that depend on periods compare dates within that one year.
Moment day(int month, int dayOfMonth)
{
    return Moment::fromDate(QDate(2024, month, dayOfMonth));
}

Moment moment(const QString& text)
{
    return corvane::readIsoMoment(text);
}

// Builds a leave whose name, department, type, dates and days are the same for every caller, so
// tests tell rows apart by employee id or reason. The creation time and the editor stay unset; a
// test that needs them sets them on the returned copy.
LeaveRecord record(const QString& id, const QString& employeeId = QStringLiteral("001"),
                   const QString& reason = QString())
{
    LeaveRecord r;
    r.id = id;
    r.employeeId = employeeId;
    r.employeeName = QStringLiteral("张三");
    r.department = QStringLiteral("技术部");
    r.leaveType = QStringLiteral("事假");
    r.startDate = day(3, 5);
    r.endDate = day(3, 6);
    r.days = 1.5;
    r.reason = reason;
    return r;
}

// Reduces a result to one id per record in the order it was read, so a single comparison checks
// both which records came and how they were sorted.
QStringList employeeIds(const QList<LeaveRecord>& records)
{
    QStringList list;
    for (const LeaveRecord& r : records)
        list.append(r.employeeId);
    return list;
}

// Texts that the server's copy forms escape or frame (tabs, line ends, backslashes, its
// NULL and end marks), with non-ASCII and empty ones among them.
const QStringList kAwkwardTexts{
    QStringLiteral(""),
    QStringLiteral("制表\t符"),
    QStringLiteral("第一行\n第二行\r\n第三行"),
    QStringLiteral("反斜杠\\n不是换行"),
    QStringLiteral("\\N"),
    QStringLiteral("\\"),
    QStringLiteral("末尾反斜杠\\"),
    QStringLiteral("\\."),
    QStringLiteral("\\x41\\101"),
    QStringLiteral("\t"),
    QStringLiteral("Ünïcödé 😀 と 中文"),
};

// Listed in the order of their keys, because compareClearedState() reads the table by id and
// compares the whole list. The type added by fillTablesForClearing() is not among them, so it
// would show up if clearing left it behind.
const QStringList kDefaultLeaveTypes{
    QStringLiteral("年假"),   QStringLiteral("事假"),   QStringLiteral("病假"),   QStringLiteral("婚假"),
    QStringLiteral("产假"),   QStringLiteral("陪产假"), QStringLiteral("育儿假"), QStringLiteral("护理假"),
    QStringLiteral("探亲假"), QStringLiteral("补休"),   QStringLiteral("丧假")};

} // namespace

// Each test drives the service through its asynchronous operations, with waitFor() running a task
// to its end, and then checks the result a second way: by plain SQL through the fixture, or by
// another read path of the service. Slots ending in _data supply the rows that the slot of the
// same name fetches with QFETCH. The helpers at the end share the fixture and rely on its being in
// place.
class TestDatabaseLeaveRecords : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and again for each data row, so every case
    // starts with its own fixture and may count on key numbers and row counts from a new store.
    void init() { _fixture.emplace(); }
    void cleanup() { _fixture.reset(); }

    void keyRuleOfTheSingleInsert_data();
    void keyRuleOfTheSingleInsert();
    void automaticKeyFollowsTheGreatestEverUsed();
    void creationTime_data();
    void creationTime();
    void bulkInsertIsAllOrNothing();
    void bulkInsertStoresValuesAsGiven_data();
    void bulkInsertStoresValuesAsGiven();
    void allRecordsComeNewestCreatedFirst();
    void equalCreationTimesKeepStoredOrderAfterAnEdit();
    void search_data();
    void search();
    void keptSearchSeesEveryChange();
    void largeTableReadsAsSqliteOrdersIt_data();
    void largeTableReadsAsSqliteOrdersIt();
    void readSizedByOutdatedFigures_data();
    void readSizedByOutdatedFigures();
    void firstBadRowInStoredOrderIsReported();
    void serverReadGivesTheFileKindsRecords_data();
    void serverReadGivesTheFileKindsRecords();
    void connectionLostMidReadFailsTheRead();
    void update_data();
    void update();
    void deleteOneAndAll();
    void keyValueTable();
    void jobsRunOneAtATimeInOrder();
    void clearingLeavesOnlyTheDefaultRows();
    void clearingARepairedFile_data();
    void clearingARepairedFile();

private:
    // Valid only between init() and cleanup(), since the optional is empty outside them. The
    // service is asked for at each use, not held across a test.
    DatabaseService& db() { return _fixture->database(); }
    // Gives the first selected column of every row as text, which is why counts are compared with
    // texts such as "3". A NULL and an empty text both come out as an empty string here, so tests
    // that must tell them apart use IS NULL or read the records instead.
    QStringList column(const QString& sql)
    {
        QStringList values;
        for (const Row& row : _fixture->select(sql))
            values.append(row.entries().front().second.toString());
        return values;
    }
    void fillTablesForClearing();
    void storeManyRecords(int count);
    // Calls the reading function directly as a job on the service's connection, so a test can
    // choose the expected row count and the copy format itself. The clock is fetched before the
    // job is handed over, because inside the lambda the name db means the connection, not the
    // accessor.
    QList<LeaveRecord> readAll(qsizetype expected, corvane::CopyFormat format = corvane::CopyFormat::Binary)
    {
        return corvane::test::waitFor(
            db().run<QList<LeaveRecord>>([expected, format, clock = db().clock()](QSqlDatabase& db) {
                return corvane::readAllLeaveRecords(db, expected, clock, format);
            }));
    }
    void compareClearedState();
    // Optional, so that init() and cleanup() can build and destroy it for each case while the test
    // object itself lives for the whole run.
    std::optional<Fixture> _fixture;
};

// Each row gives the id text of a third insert and the key it must end up under. An id that is not
// accepted as a key is not an error: the record is stored under the next automatic key, 43, one
// above the greatest key 42.
void TestDatabaseLeaveRecords::keyRuleOfTheSingleInsert_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<qint64>("key");
    // The table holds keys 10 and 42 (reason "old") before each row.
    QTest::addRow("decimal text replaces row 42") << QStringLiteral("42") << qint64(42);
    // Together with the nine-digit row below this marks the length limit: eight digits are kept as
    // the key, nine are dropped and the record gets 43.
    QTest::addRow("eight digits are a key") << QStringLiteral("12345678") << qint64(12345678);
    // The blanks around the number are ignored and the prefix selects base sixteen: 1 * 16 + 15 =
    // 31.
    QTest::addRow("hexadecimal with blanks") << QStringLiteral(" 0x1F ") << qint64(31);
    QTest::addRow("empty id is dropped") << QString() << qint64(43);
    QTest::addRow("letters are dropped") << QStringLiteral("abc") << qint64(43);
    QTest::addRow("nine digits are dropped") << QStringLiteral("123456789") << qint64(43);
    QTest::addRow("a fraction is dropped") << QStringLiteral("2.5") << qint64(43);
    // Thirteen digits, so the length rule drops it. Were it kept, every later automatic key would
    // continue from that number, as automatic keys follow the greatest one used.
    QTest::addRow("a millisecond clock id is dropped") << QStringLiteral("1714982400000") << qint64(43);
}

// Checks the key twice: the insert must return it, and a row with the new reason must be found
// under it. The old rows carry another reason, so a replacement that did not happen would show.
void TestDatabaseLeaveRecords::keyRuleOfTheSingleInsert()
{
    QFETCH(QString, id);
    QFETCH(qint64, key);
    corvane::test::waitFor(
        db().insertLeaveRecord(record(QStringLiteral("10"), QStringLiteral("001"), QStringLiteral("old"))));
    corvane::test::waitFor(
        db().insertLeaveRecord(record(QStringLiteral("42"), QStringLiteral("001"), QStringLiteral("old"))));

    QCOMPARE(corvane::test::waitFor(
                 db().insertLeaveRecord(record(id, QStringLiteral("002"), QStringLiteral("new")))),
             key);
    // The stored kind is read beside the value because an employee id such as 002 must stay text;
    // held as a number it would lose its leading zeros and no longer match the employee.
    const QList<Row> rows = _fixture->select(
        QStringLiteral("SELECT reason, employee_id, %1 AS kind FROM leave_records WHERE id = ?")
            .arg(storedKindSql(QStringLiteral("employee_id"))),
        {key});
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first().textOr(QStringLiteral("reason"), {}), QStringLiteral("new"));
    QCOMPARE(rows.first().textOr(QStringLiteral("kind"), {}), QStringLiteral("text"));
    // Key 42 replaces a row, so the two earlier rows are still two; any other key adds a third.
    QCOMPARE(column(QStringLiteral("SELECT count(*) FROM leave_records")).first(),
             key == 42 ? QStringLiteral("2") : QStringLiteral("3"));
}

// After key 900 is deleted the greatest key left in the table is 10, yet the next automatic key
// must be 901 and not 11. A deleted record's key is thus never handed to a new one.
void TestDatabaseLeaveRecords::automaticKeyFollowsTheGreatestEverUsed()
{
    corvane::test::waitFor(db().insertLeaveRecord(record(QStringLiteral("10"))));
    corvane::test::waitFor(db().insertLeaveRecord(record(QStringLiteral("900"))));
    QCOMPARE(corvane::test::waitFor(db().deleteLeaveRecord(900)), 1);
    QCOMPARE(corvane::test::waitFor(db().insertLeaveRecord(record(QString()))), qint64(901));
}

// The two ways of inserting differ: a single insert stamps the clock's time whatever the record
// carries, while a bulk insert keeps a time the record brings and stamps only a missing one. Both
// times have six fractional digits, so a cut to milliseconds would fail the comparison.
void TestDatabaseLeaveRecords::creationTime_data()
{
    QTest::addColumn<bool>("bulk");
    QTest::addColumn<QString>("own");
    QTest::addColumn<QString>("stored");
    const QString clock = QStringLiteral("2024-05-06T10:11:12.345678");
    const QString own = QStringLiteral("2023-01-02T03:04:05.517208");
    QTest::addRow("single insert stamps over its own") << false << own << clock;
    QTest::addRow("single insert stamps a missing one") << false << QString() << clock;
    QTest::addRow("bulk insert keeps its own, microseconds too") << true << own << own;
    QTest::addRow("bulk insert stamps a missing one") << true << QString() << clock;
}

void TestDatabaseLeaveRecords::creationTime()
{
    QFETCH(bool, bulk);
    QFETCH(QString, own);
    QFETCH(QString, stored);
    // The clock has to be in place before the insert and stay in scope until it has finished, as
    // the stamped time is expected to be exactly this one.
    TestClock clock(moment(QStringLiteral("2024-05-06T10:11:12.345678")), &corvane::test::storage());
    LeaveRecord r = record(QStringLiteral("5"));
    if (!own.isEmpty())
        r.createdAt = moment(own);
    if (bulk)
        corvane::test::waitFor(db().batchInsertLeaveRecords({r}));
    else
        corvane::test::waitFor(db().insertLeaveRecord(r));
    // Comparing with a list of one also states that exactly one row was stored.
    QCOMPARE(column(QStringLiteral("SELECT created_at FROM leave_records")), QStringList{stored});
}

// Covers three lists: one that succeeds, a short one refused at its last record and a long one
// refused at its last record. In the first, the id x is no key, so that record gets 8, one above
// the 7 stored just before it.
void TestDatabaseLeaveRecords::bulkInsertIsAllOrNothing()
{
    corvane::test::waitFor(
        db().insertLeaveRecord(record(QStringLiteral("1"), QStringLiteral("001"), QStringLiteral("old"))));
    // Two records with one key: the later replaces the earlier, in list order.
    corvane::test::waitFor(db().batchInsertLeaveRecords(
        {record(QStringLiteral("7"), QStringLiteral("A"), QStringLiteral("first")),
         record(QStringLiteral("7"), QStringLiteral("B"), QStringLiteral("second")),
         record(QStringLiteral("x"), QStringLiteral("C"), QStringLiteral("auto"))}));
    QCOMPARE(column(QStringLiteral("SELECT id || ':' || reason FROM leave_records ORDER BY id")),
             (QStringList{QStringLiteral("1:old"), QStringLiteral("7:second"), QStringLiteral("8:auto")}));

    // Refuses only rows with the reason bad. The tests put that record last, so the rows before it
    // have already been accepted when the failure comes and have to be undone.
    _fixture->exec(corvane::test::refusingTriggerSql(
        QStringLiteral("INSERT"), QStringLiteral("leave_records"), QStringLiteral("NEW.reason = 'bad'")));
    // Whole rows are kept, not just a count: the refused list below also replaces row 1, and a
    // rollback that removed the new rows but left the replacement would otherwise go unnoticed.
    const QStringList before = _fixture->snapshot(QStringLiteral("SELECT * FROM leave_records ORDER BY id"));
    QVERIFY_THROWS_EXCEPTION(
        corvane::DatabaseError,
        corvane::test::waitFor(db().batchInsertLeaveRecords(
            {record(QStringLiteral("1"), QStringLiteral("001"), QStringLiteral("replaced")),
             record(QString(), QStringLiteral("D"), QStringLiteral("fine")),
             record(QString(), QStringLiteral("E"), QStringLiteral("bad"))})));
    QCOMPARE(_fixture->snapshot(QStringLiteral("SELECT * FROM leave_records ORDER BY id")), before);
    // A list long enough to be sent in several chunks, refused at its last row.
    QList<LeaveRecord> many;
    constexpr int kMany = 20'000;
    // Only the record with n = 19999 is bad; the 19,999 before it are acceptable, so the failure
    // comes as late as it can.
    for (int n = 0; n < kMany; ++n)
        many.append(
            record(QString(), QStringLiteral("F%1").arg(n),
                   n + 1 == kMany ? QStringLiteral("bad") : QStringLiteral("长一些的原因 %1").arg(n)));
    QVERIFY_THROWS_EXCEPTION(corvane::DatabaseError,
                             corvane::test::waitFor(db().batchInsertLeaveRecords(many), 120000));
    QCOMPARE(_fixture->snapshot(QStringLiteral("SELECT * FROM leave_records ORDER BY id")), before);
}

// The reasons hold characters and sequences with a meaning of their own in a text copy, and the
// numbers are ones that a shortened decimal form would change. The last column says whether the
// record also carries an editor.
void TestDatabaseLeaveRecords::bulkInsertStoresValuesAsGiven_data()
{
    QTest::addColumn<QString>("reason");
    QTest::addColumn<double>("days");
    QTest::addColumn<bool>("edited");
    QTest::addRow("tabs, line ends, backslashes") << QStringLiteral("a\tb\nc\r\nd\\e\\N\\.") << 1.0 << false;
    QTest::addRow("an empty text and NULL stay apart") << QString() << 0.5 << true;
    // The sum is 0.30000000000000004 as a double, which needs 17 significant digits. Written with
    // 15 it would come back as 0.3, a different number.
    QTest::addRow("a real without a short decimal form") << QStringLiteral("x") << 0.1 + 0.2 << false;
    // A fixed number of decimals would turn 1e-300 into zero. The text ends in a character outside
    // the basic plane, which takes two units in a QString and four bytes in UTF-8.
    QTest::addRow("a tiny real and wide characters")
        << QStringLiteral("病假\u3000（补）\U0001F600") << 1e-300 << true;
}

// Stores three copies, reads them back through the service and compares the numbers exactly. It
// also checks the NULLs by SQL and the key that follows, since a bulk insert must leave the
// automatic keys in step with what it stored.
void TestDatabaseLeaveRecords::bulkInsertStoresValuesAsGiven()
{
    QFETCH(QString, reason);
    QFETCH(double, days);
    QFETCH(bool, edited);
    LeaveRecord r = record(QString(), QStringLiteral("001"), reason);
    r.days = days;
    if (edited) {
        // The editor is present but empty, which must be stored as an empty text and not as NULL.
        r.editedBy = QString(QLatin1String(""));
        r.editedAt = moment(QStringLiteral("2024-03-07T08:00:00.000"));
    }
    // Two with the same values, then one with its own key: the key it gives the next insert.
    LeaveRecord keyed = r;
    keyed.id = QStringLiteral("40");
    // The first two records have no id, so equal values must still make two rows with keys of
    // their own, 1 and 2, before the third takes 40.
    corvane::test::waitFor(db().batchInsertLeaveRecords({r, r, keyed}));
    const QList<LeaveRecord> all = corvane::test::waitFor(db().getAllLeaveRecords());
    QCOMPARE(all.size(), 3);
    for (const LeaveRecord& stored : all) {
        QCOMPARE(stored.reason, reason.isNull() ? QString(QLatin1String("")) : reason);
        QCOMPARE(stored.days, days); // exactly
        // Whether the optional holds a value is what tells a NULL from an empty text; comparing
        // the texts alone would not.
        QCOMPARE(stored.editedBy.has_value(), edited);
    }
    QCOMPARE(column(QStringLiteral("SELECT count(*) FROM leave_records WHERE edited_by IS NULL")),
             QStringList{edited ? QStringLiteral("0") : QStringLiteral("3")});
    // The given key 40 was written by the bulk insert, and the next automatic key must follow it.
    // A PostgreSQL sequence does not advance by itself when a row brings its own key, so this has
    // to hold on the server as well as in the file.
    QCOMPARE(corvane::test::waitFor(db().insertLeaveRecord(record(QString()))), qint64(41));
}

// The filters are given in the order employee id, name, leave types, start and end, with braces
// for one that is unset. The expected ids are in newest-first order, which is the reverse of the
// order of the entries in search().
void TestDatabaseLeaveRecords::search_data()
{
    QTest::addColumn<LeaveRecordQuery>("query");
    QTest::addColumn<QStringList>("employees");
    const auto list = [](std::initializer_list<const char*> ids) {
        QStringList l;
        for (const char* id : ids)
            l.append(QString::fromUtf8(id));
        return l;
    };
    QTest::addRow("no filter gives all, newest first")
        << LeaveRecordQuery{} << list({"2", "3", "21", "10", "1"});
    // Matches anywhere in the id, so 1 finds 1, 10 and 21 but neither 2 nor 3.
    QTest::addRow("id is a substring match")
        << LeaveRecordQuery{QStringLiteral("1"), {}, {}, {}, {}} << list({"21", "10", "1"});
    QTest::addRow("empty id filters nothing")
        << LeaveRecordQuery{QString(), {}, {}, {}, {}} << list({"2", "3", "21", "10", "1"});
    QTest::addRow("name is a substring match")
        << LeaveRecordQuery{{}, QStringLiteral("张三"), {}, {}, {}} << list({"3", "1"});
    QTest::addRow("leave types")
        << LeaveRecordQuery{{}, {}, QStringList{QStringLiteral("年假"), QStringLiteral("补休")}, {}, {}}
        << list({"2", "3", "1"});
    QTest::addRow("an empty type list filters nothing")
        << LeaveRecordQuery{{}, {}, QStringList{}, {}, {}} << list({"2", "3", "21", "10", "1"});
    // A leave counts when it shares at least one day with the period, both ends included: 1 ends
    // on the 10th, 21 lies on the 11th and 2 begins on the 12th. 10 begins on the 13th, one day
    // too late.
    QTest::addRow("period overlaps 10 to 12 March")
        << LeaveRecordQuery{{}, {}, {}, day(3, 10), day(3, 12)} << list({"2", "21", "1"});
    // With only a start, the leave's end decides: 2 began on the 12th, before the bound, but runs
    // to the 20th and is found.
    QTest::addRow("start bound alone") << LeaveRecordQuery{{}, {}, {}, day(3, 13), {}} << list({"2", "10"});
    // With only an end, the leave's start decides: 3 began on 1 February, while 1 begins on 1
    // March and is left out.
    QTest::addRow("end bound alone") << LeaveRecordQuery{{}, {}, {}, {}, day(2, 28)} << list({"3"});
    // A record has to pass every filter: the id leaves 21, 10 and 1, and of these only 21 is sick
    // leave; its day lies in March.
    QTest::addRow("filters combine") << LeaveRecordQuery{QStringLiteral("1"),
                                                         {},
                                                         QStringList{QStringLiteral("病假")},
                                                         day(3, 1),
                                                         day(3, 31)}
                                     << list({"21"});
}

void TestDatabaseLeaveRecords::search()
{
    QFETCH(LeaveRecordQuery, query);
    QFETCH(QStringList, employees);
    struct Entry {
        const char* employeeId;
        const char* name;
        const char* type;
        Moment start, end;
    };
    // The periods are set around the bounds used in search_data(), so a change to a date here
    // changes the expected lists there.
    const Entry entries[] = {{"1", "张三", "年假", day(3, 1), day(3, 10)},
                             {"10", "李四", "事假", day(3, 13), day(3, 15)},
                             {"21", "王五", "病假", day(3, 11), day(3, 11)},
                             {"3", "张三丰", "年假", day(2, 1), day(2, 2)},
                             {"2", "赵六", "补休", day(3, 12), day(3, 20)}};
    QList<LeaveRecord> records;
    int minute = 0;
    for (const Entry& e : entries) {
        LeaveRecord r = record(QString(), QString::fromUtf8(e.employeeId));
        r.employeeName = QString::fromUtf8(e.name);
        r.leaveType = QString::fromUtf8(e.type);
        r.startDate = e.start;
        r.endDate = e.end;
        // Gives the entries the times 08:01 to 08:05 in list order, so the last entry is the
        // newest. The padding to two digits keeps the text a valid ISO time.
        r.createdAt =
            moment(QStringLiteral("2024-04-01T08:%1:00.000").arg(++minute, 2, 10, QLatin1Char('0')));
        records.append(r);
    }
    // Stored in bulk because a single insert would replace these creation times with the clock's.
    corvane::test::waitFor(db().batchInsertLeaveRecords(records));
    // Only some records have an employee row: the join keeps the others.
    Employee known;
    known.id = QStringLiteral("21");
    known.joinDate = day(1, 1);
    corvane::test::waitFor(db().insertEmployee(known));

    QCOMPARE(employeeIds(corvane::test::waitFor(db().queryLeaveRecords(query))), employees);
    // A query without any filter must agree with the plain read of all records. The rows with an
    // empty id or an empty type list do not come here, because those filters are set, though they
    // filter nothing.
    if (!query.employeeId && !query.employeeName && !query.leaveTypes && !query.startDate && !query.endDate)
        QCOMPARE(employeeIds(corvane::test::waitFor(db().getAllLeaveRecords())), employees);
}

void TestDatabaseLeaveRecords::allRecordsComeNewestCreatedFirst()
{
    // Creation times that differ only in their seconds or microseconds, stored out of order,
    // two equal ones, which keep their stored order, texts with a zone designator (the
    // longest a moment text gets), a blank for the "T" and a date alone.
    const QVariantList times = {QStringLiteral("2024-04-01T08:01:05.000"),
                                QStringLiteral("2024-04-01T08:01:05.000002"),
                                QStringLiteral("2023-12-31T23:59:59.999"),
                                QStringLiteral("2024-04-01T08:01:59.000"),
                                QStringLiteral("2024-04-01T08:01:05.000001"),
                                QStringLiteral("2024-04-01T08:01:59.000"),
                                QStringLiteral("2024-04-01T08:01:05.000001+08:00"),
                                QStringLiteral("2024-04-01"),
                                QStringLiteral("2024-04-01T08:01:05.000001Z"),
                                QStringLiteral("2024-04-01 08:01:05.000001+08:00"),
                                QStringLiteral("2024-04-01T08:01:05.000001+08:00")};
    QList<LeaveRecord> records;
    // Each record's employee id is its position in the list of times, so the expected ids below
    // are indexes into that list.
    for (qsizetype at = 0; at < times.size(); ++at)
        records.append(record(QString(), QString::number(at)));
    corvane::test::waitFor(db().batchInsertLeaveRecords(records));
    // The texts are written by SQL because several of them are forms the insert would not produce
    // from a moment.
    for (qsizetype at = 0; at < times.size(); ++at)
        _fixture->exec(QStringLiteral("UPDATE leave_records SET created_at = ? WHERE employee_id = ?"),
                       {times.at(at), QString::number(at)});
    const QStringList expected =
        column(QStringLiteral("SELECT employee_id FROM leave_records ORDER BY created_at DESC, id"));
    // Spelled out so that the database's own sorting is checked too. The order is that of the
    // texts: Z sorts above the plus sign, so 8 precedes 6 and 10; a longer text sorts above its
    // own beginning, so 4 precedes 0; and a blank sorts below T, which puts 9 after all the T
    // forms of that day.
    QCOMPARE(expected,
             (QStringList{QStringLiteral("3"), QStringLiteral("5"), QStringLiteral("1"), QStringLiteral("8"),
                          QStringLiteral("6"), QStringLiteral("10"), QStringLiteral("4"), QStringLiteral("0"),
                          QStringLiteral("9"), QStringLiteral("7"), QStringLiteral("2")}));
    QCOMPARE(employeeIds(corvane::test::waitFor(db().getAllLeaveRecords())), expected);
}

void TestDatabaseLeaveRecords::equalCreationTimesKeepStoredOrderAfterAnEdit()
{
    // An edit moves a row on the server, whose plain read follows no stored order: equal
    // creation times still come in the file's order, the order of the keys.
    QList<LeaveRecord> records;
    for (int at = 0; at < 3; ++at)
        records.append(record(QString(), QString::number(at)));
    corvane::test::waitFor(db().batchInsertLeaveRecords(records));
    _fixture->exec(QStringLiteral("UPDATE leave_records SET created_at = '2024-04-01T08:00:00.000'"));
    // PostgreSQL stores an updated row as a new version, usually in another place, so a read
    // without a tie-break could give 1, 2, 0 here instead of 0, 1, 2.
    _fixture->exec(QStringLiteral("UPDATE leave_records SET reason = 'edited' WHERE employee_id = '0'"));
    QCOMPARE(employeeIds(corvane::test::waitFor(db().getAllLeaveRecords())),
             (QStringList{QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2")}));
}

// Follows one kept search through repeats, changes on the service's own connection, another search
// in between and a commit from a different connection. After each step the kept answer must equal
// that of a fresh search.
void TestDatabaseLeaveRecords::keptSearchSeesEveryChange()
{
    LeaveRecordQuery compensatory;
    compensatory.leaveTypes = QStringList{QStringLiteral("补休")};
    compensatory.startDate = day(1, 1);
    compensatory.endDate = day(12, 31);
    // Differs from the first query in the leave type alone, so an answer kept for one and given
    // for the other would be noticed.
    LeaveRecordQuery personal = compensatory;
    personal.leaveTypes = QStringList{QStringLiteral("事假")};
    // Asks the kept search first, so the fresh one cannot have influenced it. Both lists are
    // sorted because only the set of records matters here, not their order.
    const auto kept = [this](const LeaveRecordQuery& query) {
        QStringList ids = employeeIds(corvane::test::waitFor(db().queryLeaveRecordsKept(query)));
        ids.sort();
        QStringList fresh = employeeIds(corvane::test::waitFor(db().queryLeaveRecords(query)));
        fresh.sort();
        // Whatever it keeps, it answers what a fresh search answers.
        [&] { QCOMPARE(ids, fresh); }();
        // QCOMPARE leaves its function with a bare return when it fails, which a lambda returning
        // a list does not allow. The comparison therefore sits in a lambda of its own, and the
        // list is returned even after a failure.
        return ids;
    };
    LeaveRecord first = record(QString(), QStringLiteral("1"));
    first.leaveType = QStringLiteral("补休");
    corvane::test::waitFor(db().insertLeaveRecord(first));
    QCOMPARE(kept(compensatory), QStringList{QStringLiteral("1")});
    // Nothing has changed since the line above, so this is the case in which a kept answer may be
    // reused.
    QCOMPARE(kept(compensatory), QStringList{QStringLiteral("1")});

    // A change through the service's own connection.
    LeaveRecord second = first;
    second.employeeId = QStringLiteral("2");
    corvane::test::waitFor(db().insertLeaveRecord(second));
    QCOMPARE(kept(compensatory), (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
    // Other filters, then the first ones again.
    QCOMPARE(kept(personal), QStringList());
    QCOMPARE(kept(compensatory), (QStringList{QStringLiteral("1"), QStringLiteral("2")}));

    // A commit through another connection to the same database.
    _fixture->onOtherConnection([](QSqlDatabase& other) {
        // The service takes no part in this commit and has to notice it by itself before it reuses
        // an answer.
        corvane::execSql(
            other, QStringLiteral("UPDATE leave_records SET leave_type = '事假' WHERE employee_id = '1'"));
    });
    // Record 1 changed its type, so it must leave this answer and enter the next one, which was
    // last asked for when it was empty.
    QCOMPARE(kept(compensatory), QStringList{QStringLiteral("2")});
    QCOMPARE(kept(personal), QStringList{QStringLiteral("1")});
}

// Reading every record of a large table, decoded on several threads: the records and their
// order are those of SQLite's own ORDER BY created_at DESC read row by row.
void TestDatabaseLeaveRecords::storeManyRecords(int count)
{
    // The values depend only on n, so a second call stores the same contents again under new keys.
    // No record has an id, and in an empty store the keys therefore run from 1, which lets tests
    // address rows by number.
    QList<LeaveRecord> records;
    records.reserve(count);
    const QStringList types{QStringLiteral("年假"), QStringLiteral("事假"), QStringLiteral("补休")};
    for (int n = 0; n < count; ++n) {
        LeaveRecord r;
        r.employeeId = QStringLiteral("E%1").arg(n % 700);
        r.employeeName = QStringLiteral("员工%1").arg(n % 700);
        r.department = QStringLiteral("部门%1").arg(n % 7);
        r.leaveType = types.at(n % types.size());
        r.startDate = corvane::Moment::fromDate(QDate(2020, 1, 1).addDays(n % 2000));
        r.endDate = r.startDate.addDays(n % 3);
        r.startPeriod = n % 5 == 0 ? QStringLiteral("下午") : QStringLiteral("上午");
        r.days = 0.5 * (n % 9);
        r.reason = n % 4 == 0 ? QString() : QStringLiteral("原因%1").arg(n);
        r.isRevoked = n % 11 == 0;
        if (n % 13 == 0) {
            r.editedBy = QStringLiteral("admin");
            r.editedAt = corvane::readIsoMoment(QStringLiteral("2024-05-01T10:00:00.000"));
        }
        // Creation times out of stored order, many of them shared, some with microseconds.
        r.createdAt =
            corvane::readIsoMoment(QStringLiteral("2024-04-01T08:00:00.000")).addDays((n * 7919) % 1500);
        // Every third record gets one and the same time, 8,334 of 25,000, which makes a long run
        // of ties that only the stored order can settle.
        if (n % 3 == 0)
            r.createdAt = corvane::readIsoMoment(QStringLiteral("2024-04-01T08:00:00.000123"));
        records.append(r);
    }
    corvane::test::waitFor(db().batchInsertLeaveRecords(records), 120000);
}

// The expected count is a hint for sizing the read and may be wrong in either direction: 5,000
// rows more than counted or 6,000 fewer. The result has to be the same in each case.
void TestDatabaseLeaveRecords::largeTableReadsAsSqliteOrdersIt_data()
{
    QTest::addColumn<qsizetype>("expected");
    QTest::addRow("counted right") << qsizetype(25'000);
    QTest::addRow("more rows than counted") << qsizetype(20'000);
    QTest::addRow("fewer rows than counted") << qsizetype(31'000);
}

// Builds a reference record by record and compares two other paths with it: the read of the whole
// table at once and the search without filters.
void TestDatabaseLeaveRecords::largeTableReadsAsSqliteOrdersIt()
{
    QFETCH(qsizetype, expected);
    storeManyRecords(25'000);
    // The reference: SQLite sorts (ties in stored order), the records read one at a time.
    QList<LeaveRecord> reference;
    // Minus one is no possible count, so the checks below fail if the count callback is not
    // called.
    qsizetype counted = -1;
    qsizetype visitedWhenCounted = -1;
    corvane::test::waitFor(
        db().visitAllLeaveRecords([&reference](LeaveRecord&& record) { reference.append(std::move(record)); },
                                  [&](qsizetype count) {
                                      counted = count;
                                      visitedWhenCounted = reference.size();
                                  }));
    QCOMPARE(counted, qsizetype(25'000));
    // The count must be announced before the first record is handed over, so that a caller can
    // prepare for it.
    QCOMPARE(visitedWhenCounted, qsizetype(0));
    const auto compare = [&reference](const QList<LeaveRecord>& read) {
        // Sizes are compared first because a mismatch ends the lambda, and the loop below may then
        // index both lists with the same position.
        QCOMPARE(read.size(), reference.size());
        for (qsizetype at = 0; at < read.size(); ++at) {
            if (read.at(at).toJson() != reference.at(at).toJson())
                QFAIL(
                    qPrintable(QStringLiteral("record %1 differs: %2").arg(at).arg(read.at(at).toString())));
        }
    };
    compare(readAll(expected));
    // A failure inside the lambda leaves only the lambda, so the test has to ask for it here and
    // stop before the next comparison.
    if (QTest::currentTestFailed())
        return;
    // A search without filters finds every record in the same order, batch after batch.
    compare(corvane::test::waitFor(db().queryLeaveRecords({})));
}

void TestDatabaseLeaveRecords::readSizedByOutdatedFigures_data()
{
    QTest::addColumn<int>("added");
    QTest::addColumn<QString>("removal");
    QTest::addRow("rows added since") << 6'000 << QString();
    // Keeps the keys divisible by ten, 2,500 of 25,000 rows, while the figures still speak of the
    // full table.
    QTest::addRow("most rows deleted since")
        << 0 << QStringLiteral("DELETE FROM leave_records WHERE id % 10 <> 0");
    // The figures promise 25,000 rows and the table has none; the read must end with an empty list
    // and not fail.
    QTest::addRow("every row deleted since") << 0 << QStringLiteral("DELETE FROM leave_records");
}

// Here the service has to find the size by itself, unlike in readAll(), where the test passes it
// in.
void TestDatabaseLeaveRecords::readSizedByOutdatedFigures()
{
    QFETCH(int, added);
    QFETCH(QString, removal);
    storeManyRecords(25'000);
    // The table's figures as the server keeps them, then changes they know nothing of.
    _fixture->exec(QStringLiteral("ANALYZE leave_records"));
    if (added > 0)
        storeManyRecords(added);
    if (!removal.isEmpty())
        _fixture->exec(removal);
    // The reference comes from SQL after the changes, with the key as tie-break, since thousands
    // of rows share a creation time.
    const QStringList expected =
        column(QStringLiteral("SELECT id FROM leave_records ORDER BY created_at DESC, id"));
    QStringList ids;
    for (const LeaveRecord& record : corvane::test::waitFor(db().getAllLeaveRecords(), 120000))
        ids.append(record.id);
    QCOMPARE(ids, expected);
}

// A read that sorted first, or that reported whichever thread failed first, would name the wrong
// row. The error must be about key 300, the first bad row by key, although key 24000 comes first
// by descending creation time.
void TestDatabaseLeaveRecords::firstBadRowInStoredOrderIsReported()
{
    storeManyRecords(25'000);
    // Two unreadable creation times; the later one in stored order sorts first.
    _fixture->exec(QStringLiteral("UPDATE leave_records SET created_at = 'zzz-late' WHERE id = 24000"));
    _fixture->exec(QStringLiteral("UPDATE leave_records SET created_at = 'bad-early' WHERE id = 300"));
    // Repeated because the order in which threads finish can differ from run to run, and one
    // correct result could be chance.
    for (int round = 0; round < 3; ++round) {
        try {
            (void)readAll(25'000);
            QFAIL("the read did not fail");
        } catch (const corvane::FormatError& error) {
            QVERIFY2(QString::fromUtf8(error.what()).contains(QStringLiteral("bad-early")), error.what());
        }
    }
}

void TestDatabaseLeaveRecords::serverReadGivesTheFileKindsRecords_data()
{
    QTest::addColumn<int>("format");
    QTest::addRow("binary copy") << int(corvane::CopyFormat::Binary);
    QTest::addRow("text copy") << int(corvane::CopyFormat::Text);
}

// The same rows stored in a file of their own and in this run's store read as the same
// records, in the same order: many parts on several decoders, every awkward text in every
// text column, NULLs where the columns take them.
void TestDatabaseLeaveRecords::serverReadGivesTheFileKindsRecords()
{
    QFETCH(int, format);
    QList<LeaveRecord> records;
    constexpr int kCount = 22'000;
    const qsizetype texts = kAwkwardTexts.size();
    // Each text column steps through the awkward texts at its own pace, through a different
    // divisor, so they meet in changing combinations. With n = 40 the employee id takes the text
    // at index 7, the reason 2, the name 8 and the department 5.
    for (int n = 0; n < kCount; ++n) {
        LeaveRecord r = record(QString(), kAwkwardTexts.at(n % texts) + QString::number(n % 300),
                               kAwkwardTexts.at((n / 3) % texts) + QString::number(n));
        r.employeeName = kAwkwardTexts.at((n / 5) % texts);
        r.department = kAwkwardTexts.at((n / 7) % texts);
        r.leaveType = kAwkwardTexts.at((n / 11) % texts);
        r.startPeriod = kAwkwardTexts.at((n / 13) % texts);
        // Every fifth value has a third added, which no short decimal form gives back exactly, so
        // the text format must carry enough digits.
        r.days = 0.5 * (n % 9) + (n % 5 == 0 ? 1.0 / 3 : 0);
        r.isRevoked = n % 2 == 0;
        if (n % 3 == 0) {
            r.editedBy = kAwkwardTexts.at((n / 17) % texts);
            r.editedAt = moment(QStringLiteral("2024-05-01T10:00:00.000"));
        }
        // Shared creation times, out of stored order.
        r.createdAt = moment(QStringLiteral("2024-04-01T08:00:00.000")).addDays((n * 7919) % 40);
        records.append(r);
    }
    // Written by SQL after the insert, on every 101st key, which makes 217 of the 22,000 rows. The
    // same statement runs on both stores.
    const QString nulls = QStringLiteral("UPDATE leave_records SET reason = NULL, is_revoked = NULL, "
                                         "include_holidays = NULL WHERE id % 101 = 0");

    DatabaseEnvironment fileKind = _fixture->environment();
    // Without a server in its environment the second service keeps its data in a file, while
    // everything else is taken over from the fixture.
    fileKind.server.reset();
    // Directories of its own keep this file apart from the fixture's database, which may itself be
    // a file. The callbacks below hold copies of the paths.
    const QString working = _fixture->rootPath(QStringLiteral("file-kind"));
    const QString documents = _fixture->rootPath(QStringLiteral("file-kind-documents"));
    QVERIFY(QDir().mkpath(working) && QDir().mkpath(documents));
    fileKind.workingDirectory = [working] { return working; };
    fileKind.documentsDirectory = [documents] { return documents; };
    DatabaseService file(fileKind);
    corvane::test::waitFor(file.batchInsertLeaveRecords(records), 120000);
    corvane::test::waitFor(file.run<void>([nulls](QSqlDatabase& db) { corvane::execSql(db, nulls); }));
    const QList<LeaveRecord> expected = corvane::test::waitFor(file.getAllLeaveRecords(), 120000);

    corvane::test::waitFor(db().batchInsertLeaveRecords(records), 120000);
    // Both stores were new and received the records in the same order, so equal keys belong to
    // equal records and the NULLs fall on the same rows.
    _fixture->exec(nulls);
    const QList<LeaveRecord> read = readAll(kCount, corvane::CopyFormat(format));
    QCOMPARE(read.size(), expected.size());
    for (qsizetype at = 0; at < read.size(); ++at) {
        if (read.at(at).toJson() != expected.at(at).toJson())
            QFAIL(qPrintable(QStringLiteral("record %1 differs: %2 against %3")
                                 .arg(at)
                                 .arg(read.at(at).toString(), expected.at(at).toString())));
    }
    // The ordinary read, which chooses its own size and format, must find the same number of
    // records as the file.
    QCOMPARE(corvane::test::waitFor(db().getAllLeaveRecords(), 120000).size(), expected.size());
}

// The server ends the session while it sends the rows: the read fails with the lost
// connection in the program's words and hands on none of the rows that came; the next
// operation connects again.
void TestDatabaseLeaveRecords::connectionLostMidReadFailsTheRead()
{
    // The test relies on a session that the server can end, which a database file does not have.
    if (!corvane::test::onTestServer())
        QSKIP("a connection to the database server; this run uses the file");
    storeManyRecords(25'000);
    // A view in the table's place ends its own session at a row in the middle of the copy.
    QStringList columns = corvane::schema::leaveRecords().columnNames();
    // The id comes first among the columns and the view supplies it through the function below, so
    // it must not be listed a second time.
    columns.removeFirst();
    _fixture->exec(QStringLiteral("ALTER TABLE leave_records RENAME TO leave_records_stored"));
    // Ends the session only at row 15000 and only within a COPY statement, so other statements
    // that touch the view go through. By then part of the rows may already have been sent, which
    // is the case under test.
    _fixture->exec(QStringLiteral(
        "CREATE FUNCTION end_session_at(row_id BIGINT) RETURNS BIGINT LANGUAGE plpgsql AS $$ BEGIN "
        "IF row_id = 15000 AND current_query() LIKE 'COPY%' THEN PERFORM "
        "pg_terminate_backend(pg_backend_pid()); "
        "END IF; RETURN row_id; END $$"));
    _fixture->exec(QStringLiteral("CREATE VIEW leave_records AS SELECT end_session_at(id) AS id, ") +
                   columns.join(QStringLiteral(", ")) + QStringLiteral(" FROM leave_records_stored"));
    try {
        // Any list returned here is a failure, even a partial one, because the caller could not
        // tell it from a complete table.
        const QList<LeaveRecord> records = corvane::test::waitFor(db().getAllLeaveRecords(), 120000);
        QFAIL(qPrintable(
            QStringLiteral("the read on the lost connection gave %1 records").arg(records.size())));
    } catch (const corvane::DatabaseError& error) {
        // Only the beginning is compared, as the text after the colon is left open.
        QVERIFY2(error.message().startsWith(QStringLiteral("与数据库服务器的连接已断开：")),
                 qPrintable(error.message()));
    }
    // The view has to go first, since the table can take back its name only when nothing else
    // holds it.
    _fixture->exec(QStringLiteral("DROP VIEW leave_records"));
    _fixture->exec(QStringLiteral("ALTER TABLE leave_records_stored RENAME TO leave_records"));
    // Shows that the service recovered: a new connection reads all 25,000 rows from the real
    // table.
    QCOMPARE(corvane::test::waitFor(db().getAllLeaveRecords(), 120000).size(), 25'000);
}

// The editor passed to the update outranks the one in the record. With neither of them the stored
// editor and edit time stay as they are, and when only the record has one, its own editor and time
// are written.
void TestDatabaseLeaveRecords::update_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<std::optional<QString>>("editor");
    QTest::addColumn<std::optional<QString>>("ownEditor");
    QTest::addColumn<int>("changed");
    QTest::addColumn<QString>("editedBy");
    QTest::addColumn<QString>("editedAt");
    const QString inserted = QStringLiteral("2024-01-01T09:00:00.000");
    const QString now = QStringLiteral("2024-05-06T10:11:12.345");
    QTest::addRow("without editor, record's editor unset: columns untouched")
        << QStringLiteral("1") << std::optional<QString>() << std::optional<QString>() << 1
        << QStringLiteral("clerk") << inserted;
    QTest::addRow("without editor, record's own editor written")
        << QStringLiteral("1") << std::optional<QString>() << std::optional<QString>(QStringLiteral("bob"))
        << 1 << QStringLiteral("bob") << QStringLiteral("2024-02-02T02:02:02.000");
    QTest::addRow("with editor: both columns set")
        << QStringLiteral("1") << std::optional<QString>(QStringLiteral("admin"))
        << std::optional<QString>(QStringLiteral("bob")) << 1 << QStringLiteral("admin") << now;
    // The empty id matches no row, so the count is 0 and the row keeps both its old editor and its
    // old days.
    QTest::addRow("empty id changes nothing")
        << QString() << std::optional<QString>(QStringLiteral("admin")) << std::optional<QString>() << 0
        << QStringLiteral("clerk") << inserted;
}

// Stores one row with known times, updates it and reads the row by SQL. A query without a
// condition is enough, as there is only this one row.
void TestDatabaseLeaveRecords::update()
{
    QFETCH(QString, id);
    QFETCH(std::optional<QString>, editor);
    QFETCH(std::optional<QString>, ownEditor);
    QFETCH(int, changed);
    QFETCH(QString, editedBy);
    QFETCH(QString, editedAt);
    TestClock clock(moment(QStringLiteral("2024-05-06T10:11:12.345")), &corvane::test::storage());
    LeaveRecord stored = record(QStringLiteral("1"));
    stored.createdAt = moment(QStringLiteral("2024-01-01T08:00:00.000"));
    stored.editedBy = QStringLiteral("clerk");
    stored.editedAt = moment(QStringLiteral("2024-01-01T09:00:00.000"));
    // The bulk insert is used because it keeps the given creation time, which the last check
    // expects to find unchanged.
    corvane::test::waitFor(db().batchInsertLeaveRecords({stored}));

    LeaveRecord edited = record(id);
    // Differs from the stored 1.5, so the days tell whether the update reached the row at all.
    edited.days = 3;
    if (ownEditor) {
        edited.editedBy = ownEditor;
        edited.editedAt = moment(QStringLiteral("2024-02-02T02:02:02.000"));
    }
    QCOMPARE(corvane::test::waitFor(db().updateLeaveRecord(edited, editor)), changed);
    const Row row =
        _fixture
            ->select(QStringLiteral(
                "SELECT days, edited_by, edited_at, created_at, include_holidays FROM leave_records"))
            .first();
    QCOMPARE(row.realOr(QStringLiteral("days"), 0), changed ? 3.0 : 1.5);
    QCOMPARE(row.textOr(QStringLiteral("edited_by"), {}), editedBy);
    QCOMPARE(row.textOr(QStringLiteral("edited_at"), {}), editedAt);
    // A record without a creation time leaves the row's own.
    QCOMPARE(row.textOr(QStringLiteral("created_at"), {}), QStringLiteral("2024-01-01T08:00:00.000"));
}

// Each deletion returns the number of rows it removed: 1 for an existing key, 0 when the same key
// is deleted again, and 2 for the rest. Deleting a missing record is therefore no error.
void TestDatabaseLeaveRecords::deleteOneAndAll()
{
    corvane::test::waitFor(db().insertLeaveRecord(record(QStringLiteral("1"))));
    corvane::test::waitFor(db().insertLeaveRecord(record(QStringLiteral("2"))));
    corvane::test::waitFor(db().insertLeaveRecord(record(QStringLiteral("3"))));
    QCOMPARE(corvane::test::waitFor(db().deleteLeaveRecord(2)), 1);
    QCOMPARE(corvane::test::waitFor(db().deleteLeaveRecord(2)), 0);
    QCOMPARE(corvane::test::waitFor(db().deleteAllLeaveRecords()), 2);
    QCOMPARE(corvane::test::waitFor(db().getAllLeaveRecords()).size(), 0);
}

// A key that was never set gives no value, whereas a key set to an empty text gives a value that
// is empty. Setting a key again replaces its row, so only one remains.
void TestDatabaseLeaveRecords::keyValueTable()
{
    QCOMPARE(corvane::test::waitFor(db().getSystemConfig(QStringLiteral("holiday_records"))),
             std::optional<QString>());
    corvane::test::waitFor(db().setSystemConfig(QStringLiteral("holiday_records"), QStringLiteral("[1]")));
    QVERIFY(corvane::test::waitFor(
                db().setSystemConfig(QStringLiteral("holiday_records"), QStringLiteral(""))) > 0);
    QCOMPARE(corvane::test::waitFor(db().getSystemConfig(QStringLiteral("holiday_records"))),
             std::optional<QString>(QString()));
    QCOMPARE(column(QStringLiteral("SELECT count(*) FROM system_config WHERE key = 'holiday_records'")),
             QStringList{QStringLiteral("1")});
}

void TestDatabaseLeaveRecords::jobsRunOneAtATimeInOrder()
{
    // Tasks started together before the database is open: one open, then every job in order.
    ConsoleCapture capture;
    std::vector<QCoro::Task<qint64>> writes;
    // None of these writes is awaited yet, and all of them set the same key, so its final value
    // shows which one ran last.
    for (int i = 0; i < 50; ++i)
        writes.push_back(db().setSystemConfig(QStringLiteral("k"), QString::number(i)));
    // Asked for after the fifty writes, so it must run after them and see the last value, 49. An
    // overtaking read or a changed order of writes would give another number.
    QCOMPARE(corvane::test::waitFor(db().getSystemConfig(QStringLiteral("k"))),
             std::optional<QString>(QStringLiteral("49")));
    // Each task is still awaited, so that a write that failed makes itself known here.
    for (auto& write : writes)
        corvane::test::waitFor(std::move(write));
    int opens = 0;
    for (const QString& line : capture.lines())
        opens += line.startsWith(QStringLiteral("数据库结构检查完成")) ? 1 : 0; // once per open, either kind
    QCOMPARE(opens, 1);
}

// Puts at least one row that is not a default into each of the five tables that clearing touches,
// so that a table left out would be noticed. The two tables filled by plain SQL need no service
// operation.
void TestDatabaseLeaveRecords::fillTablesForClearing()
{
    Employee e;
    e.id = QStringLiteral("001");
    e.joinDate = day(1, 1);
    corvane::test::waitFor(db().insertEmployee(e));
    corvane::test::waitFor(db().insertLeaveRecord(record(QStringLiteral("1"))));
    corvane::test::waitFor(db().setSystemConfig(QStringLiteral("current_user"), QStringLiteral("admin")));
    _fixture->exec(QStringLiteral("INSERT INTO workdays (date, type) VALUES ('2024-01-01', '休息日')"));
    _fixture->exec(QStringLiteral("INSERT INTO leave_types (name) VALUES ('调休')"));
}

// Three tables must be empty, while the leave types and the configuration must hold exactly their
// default rows. A failed comparison leaves only this helper, but Qt Test still records the failure
// for the calling test.
void TestDatabaseLeaveRecords::compareClearedState()
{
    for (const QString& table :
         {QStringLiteral("employees"), QStringLiteral("leave_records"), QStringLiteral("workdays")})
        QCOMPARE(column(QStringLiteral("SELECT count(*) FROM ") + table), QStringList{QStringLiteral("0")});
    QCOMPARE(column(QStringLiteral("SELECT name FROM leave_types ORDER BY id")), kDefaultLeaveTypes);
    QCOMPARE(column(QStringLiteral("SELECT key || '=' || value FROM system_config ORDER BY key")),
             (QStringList{QStringLiteral("default_username=admin"),
                          QStringLiteral("hide_political_status=false")}));
}

// The capture begins after the filling, so the message it looks for can come only from the
// clearing.
void TestDatabaseLeaveRecords::clearingLeavesOnlyTheDefaultRows()
{
    fillTablesForClearing();
    ConsoleCapture capture;
    corvane::test::waitFor(db().clearAllData());
    QVERIFY(capture.contains(QStringLiteral("数据清空成功")));
    compareClearedState();
    QCOMPARE(corvane::test::waitFor(DatabaseServiceProbe::getDatabaseVersion(db())),
             4); // from the columns, the marker is gone
}

// Each row names what the repair does and gives every console line the clearing prints, in order.
// The lines show how far it got: the first failure, the result of the repair, the retry, the
// structure check of the new open and the final result.
void TestDatabaseLeaveRecords::clearingARepairedFile_data()
{
    QTest::addColumn<QString>("repair");
    QTest::addColumn<QStringList>("printed");
    QTest::addRow("repair runs but the file stays read-only")
        << QStringLiteral("stays read-only")
        << QStringList{
               QStringLiteral("清空数据失败，可能是数据库只读: attempt to write a readonly database"),
               QStringLiteral("修改数据库文件权限结果: "),
               QStringLiteral("数据库权限修复成功，重新尝试清空数据"),
               QStringLiteral("确保数据库结构失败: attempt to write a readonly database"),
               QStringLiteral("修改权限或第二次尝试清空数据失败: attempt to write a readonly database")};
    // When the repair itself throws, there is no second attempt, so the list ends with that error
    // after two lines.
    QTest::addRow("repair command cannot run")
        << QStringLiteral("fails")
        << QStringList{QStringLiteral("清空数据失败，可能是数据库只读: attempt to write a readonly database"),
                       QStringLiteral("修改权限或第二次尝试清空数据失败: icacls 无法启动")};
    // The connection opened before the repair stays read-only; only a new open sees the
    // repaired file.
    QTest::addRow("repair succeeds, the reopened file is cleared")
        << QStringLiteral("succeeds")
        << QStringList{QStringLiteral("清空数据失败，可能是数据库只读: attempt to write a readonly database"),
                       QStringLiteral("修改数据库文件权限结果: "),
                       QStringLiteral("数据库权限修复成功，重新尝试清空数据"),
                       QStringLiteral("数据库结构检查完成，确保所有必要的列都存在"),
                       QStringLiteral("数据清空成功（第二次尝试）")};
    // Deleting and writing the default rows is one transaction: when the default rows
    // cannot be written, nothing is deleted.
    QTest::addRow("default rows refused on a writable file")
        << QStringLiteral("refuse default rows")
        << QStringList{QStringLiteral("清空数据失败，可能是数据库只读: refused"),
                       QStringLiteral("修改数据库文件权限结果: "),
                       QStringLiteral("数据库权限修复成功，重新尝试清空数据"),
                       QStringLiteral("数据库结构检查完成，确保所有必要的列都存在"),
                       QStringLiteral("修改权限或第二次尝试清空数据失败: refused")};
}

// Runs one clearing with a replaced environment in which both the read-only state and the repair
// are under the test's control. The error is caught, so the console lines can be compared for
// success and failure alike.
void TestDatabaseLeaveRecords::clearingARepairedFile()
{
    // The repair of a read-only file's permissions.
    if (corvane::test::onTestServer())
        QSKIP(corvane::test::kFileOnly);
    QFETCH(QString, repair);
    QFETCH(QStringList, printed);
    // The rows must be stored before the service is replaced below, because afterwards the file
    // opens read-only in most cases.
    fillTablesForClearing();
    const bool refuseDefaultRows = repair == QStringLiteral("refuse default rows");
    // Set up after the filling, which inserts a leave type itself and would be refused by this
    // trigger.
    if (refuseDefaultRows)
        _fixture->exec(
            corvane::test::refusingTriggerSql(QStringLiteral("INSERT"), QStringLiteral("leave_types")));
    // Joins three counts into one text, so a single comparison before and after shows whether any
    // of these tables lost or gained rows.
    const QString tables = QStringLiteral("SELECT (SELECT count(*) FROM employees) || ',' || "
                                          "(SELECT count(*) FROM leave_records) || ',' || "
                                          "(SELECT count(*) FROM system_config)");
    const QStringList before = column(tables);

    // The file opens read-only until the repair has run (as a read-only file would).
    auto writable = std::make_shared<std::atomic<bool>>(refuseDefaultRows);
    DatabaseEnvironment environment = _fixture->environment();
    // The flag is read when the options are asked for, not when they are set up, so a repair that
    // turns it on affects connections opened afterwards. It is shared and atomic because both
    // callbacks outlive this statement and may run on another thread.
    environment.connectOptions = [writable] {
        return writable->load() ? QString() : QStringLiteral("QSQLITE_OPEN_READONLY");
    };
    // Stands in for changing the file's permissions. It throws, turns the flag on, or returns
    // without changing anything, which covers both the file that stays read-only and the refused
    // default rows.
    environment.grantWriteAccess = [writable, repair](const QString&) -> QString {
        if (repair == QStringLiteral("fails"))
            throw corvane::IoError(QStringLiteral("icacls 无法启动"));
        if (repair == QStringLiteral("succeeds"))
            writable->store(true);
        return QString();
    };
    _fixture->reinstallDatabase(environment);
    // Opens the database now, before the capture begins, so the lines of this first open are not
    // among the compared ones and the clearing meets a connection that is already open.
    corvane::test::waitFor(db().database());

    // The retry's lines include a second structure check: the whole open ran again.
    ConsoleCapture capture;
    std::optional<QString> failure;
    try {
        corvane::test::waitFor(db().clearAllData());
    } catch (const corvane::Error& error) {
        failure = error.message();
    }
    // The whole list is compared, so a missing, additional or reordered line fails as well.
    QCOMPARE(capture.lines(), printed);
    if (repair == QStringLiteral("succeeds")) {
        QCOMPARE(failure, std::optional<QString>());
        compareClearedState();
        corvane::test::waitFor(
            db().insertLeaveRecord(record(QStringLiteral("5")))); // the new connection is kept
    } else {
        // Checked before the value is used, since QVERIFY ends the test when the clearing did not
        // fail.
        QVERIFY(failure);
        QCOMPARE(*failure,
                 QStringLiteral("清空数据失败，数据库可能是只读的。请确保应用有足够的权限或重新启动应用。"));
        QVERIFY(failure->contains(QStringLiteral("只读")));
        // A failed clearing must leave the tables as they were. With the default rows refused the
        // deletions had been possible, so equal counts show that they were undone together with
        // the failed insert.
        QCOMPARE(column(tables), before);
    }
}

// Starts the tests with a core application and no window system. The include that follows is
// needed because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestDatabaseLeaveRecords)
#include "test_database_leave_records.moc"
