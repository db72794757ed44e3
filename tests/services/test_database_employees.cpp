// The employees table: reading, writing, resignation and the sample rows.

#include "core/errors.h"
#include "core/fixture.h"
#include "core/wait.h"

#include <QtTest>

#include <optional>

using corvane::Moment;
using corvane::Row;
using corvane::test::Fixture;
using corvane::test::storedKindSql;
using corvane::test::TestClock;

namespace {

// Builds a complete employee that differs between tests only in id and name. Tests change single
// fields afterwards, so a failure points at the field under test.
Employee employee(const QString& id, const QString& name = QStringLiteral("张三"))
{
    Employee e;
    e.id = id;
    e.name = name;
    e.gender = QStringLiteral("男");
    e.department = QStringLiteral("技术部");
    e.position = QStringLiteral("工程师");
    e.identity = QStringLiteral("员工");
    e.politicalStatus = QStringLiteral("群众");
    e.joinDate = Moment::fromDate(QDate(2020, 1, 15));
    return e;
}

// A one-day leave record. The employee's name is the same whatever the id, while the editor is a
// parameter so that the resignation test can tell whether it was kept.
LeaveRecord leaveOf(const QString& employeeId, const QString& editedBy)
{
    LeaveRecord r;
    r.employeeId = employeeId;
    r.employeeName = QStringLiteral("张三");
    r.department = QStringLiteral("技术部");
    r.leaveType = QStringLiteral("事假");
    r.startDate = Moment::fromDate(QDate(2024, 3, 5));
    r.endDate = Moment::fromDate(QDate(2024, 3, 5));
    r.days = 1;
    r.editedBy = editedBy;
    return r;
}

// Keeps the order of the list, so comparing the result checks the sorting as well as which
// employees are there.
QStringList ids(const QList<Employee>& employees)
{
    QStringList list;
    for (const Employee& e : employees)
        list.append(e.id);
    return list;
}

} // namespace

// Each test gets its own fixture. Changes go through the database service, whose jobs are waited
// for, and the outcome is read back either through the service or with plain SQL where the stored
// columns themselves matter.
class TestDatabaseEmployees : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and each data row, so rows of one table do not
    // see each other's employees.
    void init() { _fixture.emplace(); }
    void cleanup() { _fixture.reset(); }

    void readingOrdersIdsAsText();
    void insertUpdateDelete();
    void emptyTextsStayEmptyInNotNullColumns();
    void dateOutsideTheStoredYearsIsNotWritten();
    void resignationMovesEmployeeAndRecordsTogether();
    void failedResignationChangesNothing_data();
    void failedResignationChangesNothing();
    void nextResignedIdSuffix_data();
    void nextResignedIdSuffix();
    void bulkInsertKeepsTheLaterOfTwoWithOneId();
    void sampleEmployeesOnlyIntoAnEmptyTable_data();
    void sampleEmployeesOnlyIntoAnEmptyTable();

private:
    // Valid only between init() and cleanup(), because the optional is empty outside them.
    DatabaseService& db() { return _fixture->database(); }
    // Takes all columns in id order, so two snapshots are equal only if no row was added, removed
    // or altered. The table name becomes part of the SQL text, so it must be a plain table name.
    QStringList snapshot(const QString& table)
    {
        return _fixture->snapshot(QStringLiteral("SELECT * FROM ") + table + QStringLiteral(" ORDER BY id"));
    }
    std::optional<Fixture> _fixture;
};

// Ids compare by character and not by number: "10" comes before "9" because '1' is less than '9',
// and capitals come before small letters, which puts "emp001" last.
void TestDatabaseEmployees::readingOrdersIdsAsText()
{
    for (const QString& id :
         {QStringLiteral("9"), QStringLiteral("emp001"), QStringLiteral("10"), QStringLiteral("EMP002")})
        corvane::test::waitFor(db().insertEmployee(employee(id)));
    // A resigned employee is not filtered out: the first reading returns this one among the five,
    // at its place in the id order.
    Employee resigned = employee(QStringLiteral("LZ7A"));
    resigned.isResigned = true;
    corvane::test::waitFor(db().insertEmployee(resigned));

    QCOMPARE(ids(corvane::test::waitFor(db().getEmployees())),
             (QStringList{QStringLiteral("10"), QStringLiteral("9"), QStringLiteral("EMP002"),
                          QStringLiteral("LZ7A"), QStringLiteral("emp001")}));
    QCOMPARE(corvane::test::waitFor(db().getAllEmployees()).size(), 5);
}

// Follows one employee through insert, refused duplicate, update and delete, and checks the
// returned row counts: a missing id gives 0 and is no error.
void TestDatabaseEmployees::insertUpdateDelete()
{
    QVERIFY(corvane::test::waitFor(db().insertEmployee(employee(QStringLiteral("001")))) > 0);
    // Stored now so that the deletions further down have a leave record that they must leave
    // alone.
    corvane::test::waitFor(db().insertLeaveRecord(leaveOf(QStringLiteral("001"), QStringLiteral("clerk"))));

    // No conflict clause: an existing id fails and changes nothing.
    QVERIFY_THROWS_EXCEPTION(
        corvane::DatabaseError,
        corvane::test::waitFor(db().insertEmployee(employee(QStringLiteral("001"), QStringLiteral("李四")))));
    QCOMPARE(corvane::test::waitFor(db().getEmployees()).first().name, QStringLiteral("张三"));

    // Updating an unknown id changes no row and must not add one either, which the count of 1
    // afterwards confirms.
    QCOMPARE(
        corvane::test::waitFor(db().updateEmployee(employee(QStringLiteral("002"), QStringLiteral("王五")))),
        0);
    QCOMPARE(corvane::test::waitFor(db().getEmployees()).size(), 1);
    Employee changed = employee(QStringLiteral("001"), QStringLiteral("李四"));
    // A field the helper leaves unset, so the value read back can only come from the update.
    changed.workInterruptionMonths = 7;
    QCOMPARE(corvane::test::waitFor(db().updateEmployee(changed)), 1);
    const Employee read = corvane::test::waitFor(db().getEmployees()).first();
    QCOMPARE(read.name, QStringLiteral("李四"));
    QCOMPARE(read.workInterruptionMonths, 7);

    // The employee's leave records stay behind with the old id.
    QCOMPARE(corvane::test::waitFor(db().deleteEmployee(QStringLiteral("001"))), 1);
    QCOMPARE(corvane::test::waitFor(db().deleteEmployee(QStringLiteral("001"))), 0);
    QCOMPARE(corvane::test::waitFor(db().getAllLeaveRecords()).first().employeeId, QStringLiteral("001"));

    // Two employees are left to delete, and the record of the long-deleted 001 must survive this
    // as well: the result is 2 employees removed and 1 leave record still there.
    corvane::test::waitFor(db().insertEmployee(employee(QStringLiteral("003"))));
    corvane::test::waitFor(db().insertEmployee(employee(QStringLiteral("004"))));
    QCOMPARE(corvane::test::waitFor(db().deleteAllEmployees()), 2);
    QCOMPARE(corvane::test::waitFor(db().getAllLeaveRecords()).size(), 1);
}

// A start date the readers would refuse is refused by the writer, so the table stays
// readable.
void TestDatabaseEmployees::dateOutsideTheStoredYearsIsNotWritten()
{
    // This valid row gives the update below an existing id to act on, and it must come through
    // both refusals unchanged.
    corvane::test::waitFor(db().insertEmployee(employee(QStringLiteral("001"))));
    Employee outside = employee(QStringLiteral("002"));
    // One day past 9999-12-31, so the year needs five digits.
    outside.joinDate = Moment::fromDate(QDate(10000, 1, 1));
    // Caught by hand because the message is compared too. QFAIL ends the test if the insert goes
    // through.
    try {
        corvane::test::waitFor(db().insertEmployee(outside));
        QFAIL("the employee was stored");
    } catch (const corvane::FormatError& error) {
        QCOMPARE(error.message(), QStringLiteral("无效的日期格式: 10000-01-01"));
    }
    // With the id of the stored row the same date now reaches the update path, which has to refuse
    // it as well.
    outside.id = QStringLiteral("001");
    QVERIFY_THROWS_EXCEPTION(corvane::FormatError, corvane::test::waitFor(db().updateEmployee(outside)));
    const QList<Employee> stored = corvane::test::waitFor(db().getEmployees());
    QCOMPARE(ids(stored), QStringList{QStringLiteral("001")});
    QCOMPARE(stored.first().joinDate, Moment::fromDate(QDate(2020, 1, 15)));
}

// In Qt a null QString bound to a statement becomes SQL NULL, which a NOT NULL column rejects. The
// test shows that the service stores such texts as empty text instead.
void TestDatabaseEmployees::emptyTextsStayEmptyInNotNullColumns()
{
    Employee blank; // every text a null QString
    blank.joinDate = Moment::fromDate(QDate(2020, 1, 1));
    corvane::test::waitFor(db().insertEmployee(blank));
    // Asks the database for the kind of value it stored, since an empty text and NULL could look
    // alike once read into a QString.
    const Row row =
        _fixture
            ->select(QStringLiteral("SELECT %1 AS t_id, %2 AS t_name, name, %3 AS t_original "
                                    "FROM employees")
                         .arg(storedKindSql(QStringLiteral("id")), storedKindSql(QStringLiteral("name")),
                              storedKindSql(QStringLiteral("original_id"))))
            .first();
    QCOMPARE(row.textOr(QStringLiteral("t_id"), {}), QStringLiteral("text"));
    QCOMPARE(row.textOr(QStringLiteral("t_name"), {}), QStringLiteral("text"));
    // The "?" fallback would appear if the name were missing, so getting an empty string proves
    // that a text is there.
    QCOMPARE(row.textOr(QStringLiteral("name"), QStringLiteral("?")), QString());
    QCOMPARE(row.textOr(QStringLiteral("t_original"), {}), QStringLiteral("text"));
}

// Resigning gives the employee a new id and carries the leave records along to it. A second
// employee with a record of their own shows that nobody else is touched.
void TestDatabaseEmployees::resignationMovesEmployeeAndRecordsTogether()
{
    // Milliseconds times 1000 plus 678 gives 10:11:12.345678, so the comparison of the edit time
    // below also covers the microseconds.
    TestClock clock(
        Moment::fromUsecsSinceEpoch(
            QDateTime(QDate(2024, 5, 6), QTime(10, 11, 12, 345)).toMSecsSinceEpoch() * 1000 + 678),
        &corvane::test::storage());
    corvane::test::waitFor(db().insertEmployee(employee(QStringLiteral("001"))));
    corvane::test::waitFor(db().insertEmployee(employee(QStringLiteral("002"), QStringLiteral("李四"))));
    corvane::test::waitFor(db().insertLeaveRecord(leaveOf(QStringLiteral("001"), QStringLiteral("clerk"))));
    corvane::test::waitFor(db().insertLeaveRecord(leaveOf(QStringLiteral("001"), QStringLiteral("admin"))));
    corvane::test::waitFor(db().insertLeaveRecord(leaveOf(QStringLiteral("002"), QStringLiteral("clerk"))));
    // Puts a minute between the inserts and the resignation, so an edit time taken at insertion
    // would not match the one expected.
    clock.advanceMsecs(60000);

    const QString suffix = corvane::test::waitFor(db().getNextResignedIdSuffix(QStringLiteral("001")));
    QCOMPARE(suffix, QStringLiteral("A"));
    // The new id is put together here, "LZ" + "001" + "A" = "LZ001A". The count of 1 stands for
    // the employee row alone, although two leave records are rewritten as well.
    QCOMPARE(corvane::test::waitFor(db().setEmployeeResigned(QStringLiteral("001"), QStringLiteral("001"),
                                                             QStringLiteral("LZ001") + suffix))
                 .changed,
             1);

    const QList<Row> employees = _fixture->select(
        QStringLiteral("SELECT id, is_resigned, original_id, identity, name FROM employees ORDER BY id"));
    // Still two rows: the employee was renamed in place and not copied. "002" sorts before
    // "LZ001A", which fixes the positions used below.
    QCOMPARE(employees.size(), 2);
    QCOMPARE(employees.at(0).textOr(QStringLiteral("id"), {}), QStringLiteral("002"));
    const Row& resigned = employees.at(1);
    QCOMPARE(resigned.textOr(QStringLiteral("id"), {}), QStringLiteral("LZ001A"));
    QCOMPARE(resigned.integerOr(QStringLiteral("is_resigned"), 0), qint64(1));
    QCOMPARE(resigned.textOr(QStringLiteral("original_id"), {}), QStringLiteral("001"));
    QCOMPARE(resigned.textOr(QStringLiteral("identity"), {}), QStringLiteral("已离职"));
    QCOMPARE(resigned.textOr(QStringLiteral("name"), {}), QStringLiteral("张三"));

    const QList<Row> records = _fixture->select(QStringLiteral(
        "SELECT employee_id, employee_name, edited_by, edited_at FROM leave_records ORDER BY id"));
    QCOMPARE(records.size(), 3);
    // In the order the two records of 001 were inserted. The resignation sets a new edit time but
    // must leave the editor as it was.
    const QStringList editors{QStringLiteral("clerk"), QStringLiteral("admin")};
    for (int i = 0; i < 2; ++i) {
        QCOMPARE(records.at(i).textOr(QStringLiteral("employee_id"), {}), QStringLiteral("LZ001A"));
        QCOMPARE(records.at(i).textOr(QStringLiteral("employee_name"), {}), QStringLiteral("张三(已离职)"));
        QCOMPARE(records.at(i).textOr(QStringLiteral("edited_by"), {}), editors.at(i));
        QCOMPARE(records.at(i).textOr(QStringLiteral("edited_at"), {}), clock.now().toText());
    }
    QCOMPARE(records.at(2).textOr(QStringLiteral("employee_id"), {}), QStringLiteral("002"));
    // The record of 002 has no edit time, so the one found on the other two was written by the
    // resignation.
    QVERIFY(records.at(2).isMissing(QStringLiteral("edited_at")));
    // LZ001A is now in the table, so the next suffix for the same old id moves on to B.
    QCOMPARE(corvane::test::waitFor(db().getNextResignedIdSuffix(QStringLiteral("001"))),
             QStringLiteral("B"));
}

// Each row gives a resignation that must fail at a different point. The setup text is SQL to run
// beforehand, and the message is only a part of the error text expected.
void TestDatabaseEmployees::failedResignationChangesNothing_data()
{
    QTest::addColumn<QString>("oldId");
    QTest::addColumn<QString>("newId");
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("message");
    QTest::addRow("unknown employee")
        << QStringLiteral("999") << QStringLiteral("LZ999A") << QString() << QStringLiteral("未找到员工信息");
    // The refusal is the engine's own text.
    QTest::addRow("new id taken") << QStringLiteral("001") << QStringLiteral("002") << QString()
                                  << (corvane::test::onTestServer()
                                          ? QStringLiteral("duplicate key value violates unique constraint")
                                          : QStringLiteral("UNIQUE constraint failed: employees.id"));
    // The employee row is already changed when the records' update fails: both roll back.
    QTest::addRow("records update fails after the employee update")
        << QStringLiteral("001") << QStringLiteral("LZ001A")
        << corvane::test::refusingTriggerSql(QStringLiteral("UPDATE"), QStringLiteral("leave_records"))
        << QStringLiteral("refused");
}

// Compares both tables before and after a failed resignation, so a half-finished one shows up
// whichever table it reached.
void TestDatabaseEmployees::failedResignationChangesNothing()
{
    QFETCH(QString, oldId);
    QFETCH(QString, newId);
    QFETCH(QString, setup);
    QFETCH(QString, message);
    corvane::test::waitFor(db().insertEmployee(employee(QStringLiteral("001"))));
    corvane::test::waitFor(db().insertEmployee(employee(QStringLiteral("002"))));
    corvane::test::waitFor(db().insertLeaveRecord(leaveOf(QStringLiteral("001"), QStringLiteral("clerk"))));
    if (!setup.isEmpty())
        _fixture->exec(setup);
    // Taken after the setup has run, so that the comparison covers the resignation alone.
    const QStringList employeesBefore = snapshot(QStringLiteral("employees"));
    const QStringList recordsBefore = snapshot(QStringLiteral("leave_records"));

    // Stays empty if nothing is thrown, which keeps a resignation that wrongly succeeds apart from
    // an error without text.
    std::optional<QString> failure;
    // The base error type is caught because the rows fail in different ways, some in the service's
    // own check and others in the database.
    try {
        corvane::test::waitFor(db().setEmployeeResigned(oldId, oldId, newId));
    } catch (const corvane::Error& error) {
        failure = error.message();
    }
    QVERIFY(failure);
    QVERIFY2(failure->contains(message), qPrintable(*failure));
    QCOMPARE(snapshot(QStringLiteral("employees")), employeesBefore);
    QCOMPARE(snapshot(QStringLiteral("leave_records")), recordsBefore);
    // The connection is usable afterwards: the transaction ended.
    QCOMPARE(corvane::test::waitFor(db().deleteEmployee(QStringLiteral("002"))), 1);
}

// The suffix is the character after the greatest one in use among ids made of "LZ", the employee's
// id and exactly one more character. It is A when there is none.
void TestDatabaseEmployees::nextResignedIdSuffix_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QString>("suffix");
    const QString id = QStringLiteral("001");
    QTest::addRow("none yet") << id << QStringList{QStringLiteral("001")} << QStringLiteral("A");
    QTest::addRow("after A") << id << QStringList{QStringLiteral("LZ001A")} << QStringLiteral("B");
    // The next character is taken by its code, and '[' follows 'Z' directly; there is no wrap back
    // to A.
    QTest::addRow("after Z comes [") << id << QStringList{QStringLiteral("LZ001Z")} << QStringLiteral("[");
    // B is inserted before A, so taking the row added last would give B again instead of C.
    QTest::addRow("the greatest letter counts")
        << id << QStringList{QStringLiteral("LZ001B"), QStringLiteral("LZ001A")} << QStringLiteral("C");
    // LZ001ZA is employee 001Z's resigned id: it must not make 001 reuse LZ001B.
    QTest::addRow("other employees' longer ids are left out")
        << id << QStringList{QStringLiteral("LZ001A"), QStringLiteral("LZ001B"), QStringLiteral("LZ001ZA")}
        << QStringLiteral("C");
    // After "LZ001" two characters are left, "2A", so this id belongs to employee 0012 and does
    // not count for 001.
    QTest::addRow("only a longer id") << id << QStringList{QStringLiteral("LZ0012A")} << QStringLiteral("A");
    // The id's characters are no pattern, and letter case counts.
    QTest::addRow("underscore in the id is no wildcard")
        << QStringLiteral("1_1") << QStringList{QStringLiteral("LZ1x1A")} << QStringLiteral("A");
    // Used as a pattern, the percent sign would match nothing at all and LZ1A would fit, giving B.
    QTest::addRow("percent in the id is no wildcard")
        << QStringLiteral("1%") << QStringList{QStringLiteral("LZ1A")} << QStringLiteral("A");
    // Both ids would fit the underscore as a wildcard, but only LZ1_1A is really this employee's,
    // and its A leads to B.
    QTest::addRow("an underscore id finds its own letter")
        << QStringLiteral("1_1") << QStringList{QStringLiteral("LZ1x1A"), QStringLiteral("LZ1_1A")}
        << QStringLiteral("B");
    // The prefix wanted is "LZabc". Neither id has it in this spelling; ignoring case would find
    // the B and answer C.
    QTest::addRow("another case is another id")
        << QStringLiteral("abc") << QStringList{QStringLiteral("LZABCA"), QStringLiteral("lzabcB")}
        << QStringLiteral("A");
}

// The ids are inserted as ordinary employees without the resigned flag being set, so the suffix
// has to come from the ids themselves.
void TestDatabaseEmployees::nextResignedIdSuffix()
{
    QFETCH(QString, id);
    QFETCH(QStringList, existing);
    QFETCH(QString, suffix);
    for (const QString& taken : existing)
        corvane::test::waitFor(db().insertEmployee(employee(taken)));
    QCOMPARE(corvane::test::waitFor(db().getNextResignedIdSuffix(id)), suffix);
}

// Unlike the single insert, which refuses an existing id, the bulk insert overwrites it, and this
// holds both for a row already in the table and for a repeat within the list.
void TestDatabaseEmployees::bulkInsertKeepsTheLaterOfTwoWithOneId()
{
    corvane::test::waitFor(db().insertEmployee(employee(QStringLiteral("003"), QStringLiteral("旧名"))));
    // 003 meets the stored row and replaces its name, while 001 occurs twice in the list and the
    // last entry wins, leaving two employees in all.
    corvane::test::waitFor(
        db().batchInsertEmployees({employee(QStringLiteral("001"), QStringLiteral("甲")),
                                   employee(QStringLiteral("003"), QStringLiteral("新名")),
                                   employee(QStringLiteral("001"), QStringLiteral("乙"))}));
    const QList<Employee> all = corvane::test::waitFor(db().getEmployees());
    QCOMPARE(ids(all), (QStringList{QStringLiteral("001"), QStringLiteral("003")}));
    QCOMPARE(all.at(0).name, QStringLiteral("乙"));
    QCOMPARE(all.at(1).name, QStringLiteral("新名"));
}

void TestDatabaseEmployees::sampleEmployeesOnlyIntoAnEmptyTable_data()
{
    QTest::addColumn<bool>("oneRowFirst");
    QTest::addRow("empty table gets three samples") << false;
    QTest::addRow("a table with one row gets none") << true;
}

// The samples are for a table without employees: a single existing row, whatever its id, is enough
// to keep them out.
void TestDatabaseEmployees::sampleEmployeesOnlyIntoAnEmptyTable()
{
    QFETCH(bool, oneRowFirst);
    if (oneRowFirst)
        corvane::test::waitFor(db().insertEmployee(employee(QStringLiteral("X1"))));
    corvane::test::waitFor(db().insertDefaultEmployees());
    const QList<Row> rows =
        _fixture->select(QStringLiteral("SELECT id, department, work_start_date, annual_leave_quota, "
                                        "remarks, is_resigned FROM employees ORDER BY id"));
    // The count alone settles this case, since the one row is the employee inserted above; the
    // checks below are about the samples.
    if (oneRowFirst) {
        QCOMPARE(rows.size(), 1);
        return;
    }
    QCOMPARE(rows.size(), 3);
    // Id, department and work start date joined by spaces, in id order, so one comparison covers
    // three columns of a row.
    const QStringList expected{QStringLiteral("EMP001 技术部 2020-01-15"),
                               QStringLiteral("EMP002 人事部 2019-03-20"),
                               QStringLiteral("EMP003 财务部 2021-06-10")};
    for (int i = 0; i < 3; ++i) {
        const Row& row = rows.at(i);
        QCOMPARE(row.textOr(QStringLiteral("id"), {}) + QLatin1Char(' ') +
                     row.textOr(QStringLiteral("department"), {}) + QLatin1Char(' ') +
                     row.textOr(QStringLiteral("work_start_date"), {}),
                 expected.at(i));
        // The fallbacks differ from the expected values, so a column left NULL fails here instead
        // of passing as 0 or as empty text.
        QCOMPARE(row.integerOr(QStringLiteral("annual_leave_quota"), -1), qint64(0));
        QCOMPARE(row.textOr(QStringLiteral("remarks"), QStringLiteral("?")), QString());
        QCOMPARE(row.integerOr(QStringLiteral("is_resigned"), -1), qint64(0));
    }
}

// Runs the tests with a QCoreApplication, so no display is needed. The moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestDatabaseEmployees)
#include "test_database_employees.moc"
