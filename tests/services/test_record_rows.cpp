// Stored rows read back through the bulk readers (columns by position) as the records and
// moments they were, and as the map form reads the same row.

#include "core/errors.h"
#include "core/fixture.h"
#include "core/record_fixtures.h"
#include "core/text.h"
#include "core/wait.h"

#include <QtTest>

#include <ctime>

using corvane::Row;
using corvane::test::Fixture;
using corvane::test::kEmployeeColumnNames;
using corvane::test::kLeaveRecordColumnNames;
using corvane::test::onTestServer;

namespace {

// One stored row of a table: a complete base row with one column changed.
QVariantList valuesWith(const QStringList& columns, QVariantList values, const QString& column,
                        const QVariant& value)
{
    // The list arrives by value, so the shared base row stays unchanged for the next test row. The
    // name must be one of the listed columns: indexOf gives -1 for an unknown name, which is no
    // valid index here.
    values[columns.indexOf(column)] = value;
    return values;
}

// Builds an insert with one placeholder per column, so that the values bind by position in the
// order of the column list. For a table t with columns a and b the text is "INSERT INTO t (a, b)
// VALUES (?, ?)".
QString insertSql(const QString& table, const QStringList& columns)
{
    QStringList marks;
    marks.fill(QStringLiteral("?"), columns.size());
    // The three texts go in through one arg call, which replaces them in a single pass, so a
    // percent sign inside a name is not taken for a further marker.
    return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
        .arg(table, columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
}

// Values stand in the order of kLeaveRecordColumnNames, since insertSql and valuesWith match them
// by position alone. A column added to that list or moved in it needs the same change here.
const QVariantList kRecordBase{qint64(7),
                               QStringLiteral("001"),
                               QStringLiteral("张三"),
                               QStringLiteral("技术部"),
                               QStringLiteral("事假"),
                               QStringLiteral("2024-03-05"),
                               QStringLiteral("上午"),
                               QStringLiteral("2024-03-06"),
                               QStringLiteral("下午"),
                               1.5,
                               QStringLiteral("家中有事"),
                               QStringLiteral("2024-03-01T08:00:00.000"),
                               qint64(0),
                               qint64(0),
                               QStringLiteral("admin"),
                               QStringLiteral("2024-03-02T09:30:00.000")};

// Values stand in the order of kEmployeeColumnNames. Remarks, the resigned flag and the original
// id are filled, and the numbers are not zero, so the rows that store NULL show a visible change:
// "resigned" becomes "serving", for example.
const QVariantList kEmployeeBase{QStringLiteral("E1"),
                                 QStringLiteral("张三"),
                                 QStringLiteral("男"),
                                 QStringLiteral("技术部"),
                                 QStringLiteral("工程师"),
                                 QStringLiteral("员工"),
                                 QStringLiteral("群众"),
                                 QStringLiteral("2010-01-15"),
                                 qint64(3),
                                 qint64(10),
                                 QStringLiteral("备注"),
                                 qint64(1),
                                 QStringLiteral("001")};

// An absent text gets a mark of its own, so that it does not compare equal to a text that is
// present but empty.
QString optionalText(const std::optional<QString>& text)
{
    return text ? *text : QStringLiteral("(none)");
}

QString optionalMoment(const std::optional<corvane::Moment>& moment)
{
    return moment ? moment->toText() : QStringLiteral("(none)");
}

// Every field of a record as one text, so that two readings compare field by field.
QStringList fields(const LeaveRecord& r)
{
    // The position in this list is the number the data rows give as "field", so a new entry
    // belongs at the end, or the indexes below must follow. It is not the column position: the
    // creation moment is entry 14 here although its column comes before the edit columns.
    // include_holidays has no entry.
    return {r.id,
            r.employeeId,
            r.employeeName,
            r.department,
            r.leaveType,
            r.startDate.toText(),
            r.startPeriod,
            r.endDate.toText(),
            r.endPeriod,
            corvane::realText(r.days),
            r.reason,
            r.isRevoked ? QStringLiteral("revoked") : QStringLiteral("not revoked"),
            optionalText(r.editedBy),
            optionalMoment(r.editedAt),
            optionalMoment(r.createdAt)};
}

QStringList fields(const Employee& e)
{
    // Same contract as for the leave record: employeeRow_data refers to these positions, 10 being
    // the annual quota and 13 the original id. Working years at 8 are compared between the two
    // readings but have no data row of their own.
    return {e.id,
            e.name,
            e.gender,
            e.department,
            e.position,
            e.identity,
            e.politicalStatus,
            e.joinDate.toText(),
            QString::number(e.workingYears),
            QString::number(e.workInterruptionMonths),
            QString::number(e.annualLeaveQuota),
            e.remarks,
            e.isResigned ? QStringLiteral("resigned") : QStringLiteral("serving"),
            e.originalId};
}

} // namespace

// QtTest pairs each test slot with the slot of the same name ending in _data and runs the test
// once per row added there. Each run builds its own Fixture and inserts a single row into it,
// which is why the tests can expect exactly one record back.
class TestRecordRows : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // A zone designator is read as that instant in local time: a zone with a known offset.
        qputenv("TZ", "Asia/Shanghai");
        // Changing the variable alone does not reach the C library's zone data if that was already
        // loaded; tzset reads it again.
        tzset();
    }

    void leaveRecordRow_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<int>("field"); // index into fields()
        QTest::addColumn<QString>("expected");
        // A default QVariant is invalid and is bound as SQL NULL, unlike an empty string, which is
        // stored as a text.
        const QVariant null;
        QTest::addRow("microseconds kept")
            << "created_at" << QVariant(QStringLiteral("2024-03-05T09:15:22.517208")) << 14
            << "2024-03-05T09:15:22.517208";
        // A moment is written with at least three decimals, so the final zero of .510 stays, while
        // the row above keeps six.
        QTest::addRow("milliseconds with a trailing zero")
            << "edited_at" << QVariant(QStringLiteral("2024-03-05T09:15:22.510")) << 13
            << "2024-03-05T09:15:22.510";
        // Noon UTC is 20:00 in the zone set by initTestCase, eight hours ahead. The next row
        // carries that same +08:00 offset, so its clock time stays as stored.
        QTest::addRow("zone designator as local time")
            << "edited_at" << QVariant(QStringLiteral("2024-03-05T12:00:00Z")) << 13
            << "2024-03-05T20:00:00.000";
        QTest::addRow("offset designator")
            << "created_at" << QVariant(QStringLiteral("2024-03-05T20:00:00+08:00")) << 14
            << "2024-03-05T20:00:00.000";
        QTest::addRow("blank between date and time")
            << "edited_at" << QVariant(QStringLiteral("2024-03-05 14:03")) << 13 << "2024-03-05T14:03:00.000";
        QTest::addRow("compact date")
            << "start_date" << QVariant(QStringLiteral("20240305")) << 5 << "2024-03-05T00:00:00.000";
        QTest::addRow("date alone in a moment column")
            << "created_at" << QVariant(QStringLiteral("2024-03-05")) << 14 << "2024-03-05T00:00:00.000";
        QTest::addRow("blanks in a text kept")
            << "reason" << QVariant(QStringLiteral("  两端空白  ")) << 10 << "  两端空白  ";
        QTest::addRow("empty text") << "employee_name" << QVariant(QStringLiteral("")) << 2 << "";
        // An id that passed through a number on the way would come back as "42".
        QTest::addRow("text id with leading zeros")
            << "employee_id" << QVariant(QStringLiteral("0042")) << 1 << "0042";
        QTest::addRow("integer key as text") << "id" << QVariant(qint64(42)) << 0 << "42";
        // The column may hand back an integer where the record has a real number; 2 still has to
        // read as 2.0.
        QTest::addRow("whole days stored as an integer") << "days" << QVariant(qint64(2)) << 9 << "2.0";
        QTest::addRow("revoked") << "is_revoked" << QVariant(qint64(1)) << 11 << "revoked";
        // The flag counts as set for 1, not for just any value other than zero.
        QTest::addRow("revoked flag 2 is not set")
            << "is_revoked" << QVariant(qint64(2)) << 11 << "not revoked";
        QTest::addRow("NULL reason") << "reason" << null << 10 << "";
        QTest::addRow("NULL is_revoked") << "is_revoked" << null << 11 << "not revoked";
        // With no entry of its own in fields(), this column is checked indirectly: the NULL must
        // neither stop the read nor spill over into the revoked flag, and the comparisons with the
        // other readers still run.
        QTest::addRow("NULL include_holidays") << "include_holidays" << null << 11 << "not revoked";
        QTest::addRow("NULL edited_by") << "edited_by" << null << 12 << "(none)";
        QTest::addRow("NULL edited_at") << "edited_at" << null << 13 << "(none)";
    }
    void leaveRecordRow()
    {
        QFETCH(QString, column);
        QFETCH(QVariant, stored);
        QFETCH(int, field);
        QFETCH(QString, expected);
        Fixture fixture;
        fixture.exec(insertSql(QStringLiteral("leave_records"), kLeaveRecordColumnNames),
                     valuesWith(kLeaveRecordColumnNames, kRecordBase, column, stored));
        const QList<LeaveRecord> bulk = corvane::test::waitFor(fixture.database().getAllLeaveRecords());
        // QCOMPARE leaves the test function on failure, so first() below is not reached with an
        // empty list.
        QCOMPARE(bulk.size(), 1);
        QCOMPARE(fields(bulk.first()).at(field), expected);
        // The searches read the joined rows the same way, and the map form agrees field by field.
        const QList<LeaveRecord> searched = corvane::test::waitFor(fixture.database().queryLeaveRecords({}));
        // value(0) yields a default record when the search finds nothing, so that case ends as a
        // failed comparison and not as an access past the end.
        QCOMPARE(fields(searched.value(0)), fields(bulk.first()));
        const Row row = fixture.select(QStringLiteral("SELECT * FROM leave_records")).first();
        QCOMPARE(fields(LeaveRecord::fromMap(row, fixture.database().clock())), fields(bulk.first()));
    }

    void leaveRecordRowRefused_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("message");
        // A value of another kind than the column's fits only in the file. The server's typed
        // columns refuse text in a number column when it is written, so such a row never
        // reaches the reader there; bytes bound to a text column arrive as their text.
        QTest::addColumn<QString>("onServer");
        // The length is given explicitly, so the array holds exactly these two bytes. The expected
        // message is the name of the column, which the error has to mention.
        QTest::addRow("blob where text is read")
            << "reason" << QVariant(QByteArray("\x01\x02", 2)) << "reason"
            << "file only";
        QTest::addRow("text where a number is read") << "days" << QVariant(QStringLiteral("abc")) << "days"
                                                     << "refused when written";
        // Month and day lack their leading zeros. The stored value is a valid text for the column,
        // so the insert succeeds on either store and the refusal comes from the reader, quoting
        // the value.
        QTest::addRow("moment the reader refuses")
            << "created_at" << QVariant(QStringLiteral("2024-3-5")) << "无效的日期格式: 2024-3-5"
            << "read";
    }
    void leaveRecordRowRefused()
    {
        QFETCH(QString, column);
        QFETCH(QVariant, stored);
        QFETCH(QString, message);
        QFETCH(QString, onServer);
        if (onTestServer() && onServer == u"file only")
            QSKIP(corvane::test::kFileOnly);
        Fixture fixture;
        const QString insert = insertSql(QStringLiteral("leave_records"), kLeaveRecordColumnNames);
        const QVariantList values = valuesWith(kLeaveRecordColumnNames, kRecordBase, column, stored);
        if (onTestServer() && onServer == u"refused when written") {
            QVERIFY_THROWS_EXCEPTION(corvane::DatabaseError, fixture.exec(insert, values));
            // The refused insert must also leave nothing behind in the table.
            QCOMPARE(fixture.select(QStringLiteral("SELECT id FROM leave_records")).size(), 0);
            return;
        }
        // The insert stays outside the try block, so an error while writing is not mistaken for
        // the refusal expected from the read.
        fixture.exec(insert, values);
        try {
            corvane::test::waitFor(fixture.database().getAllLeaveRecords());
            // QFAIL records the failure and returns; it is reached only if the read did not throw.
            QFAIL("the read succeeded");
        } catch (const corvane::Error& error) {
            QVERIFY2(error.message().contains(message), qPrintable(error.message()));
        }
    }

    void employeeRow_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("expected");
        const QVariant null;
        QTest::addRow("text id with leading zeros") << "id" << QVariant(QStringLiteral("007")) << 0 << "007";
        // 15 is stored and 10 is read, so the quota does not come from this column. The base row
        // already holds 10 and could not show that; the NULL row below gives 10 as well.
        QTest::addRow("stored quota not read back")
            << "annual_leave_quota" << QVariant(qint64(15)) << 10 << "10";
        QTest::addRow("NULL break_months") << "break_months" << null << 9 << "0";
        QTest::addRow("NULL annual_leave_quota") << "annual_leave_quota" << null << 10 << "10";
        QTest::addRow("NULL remarks") << "remarks" << null << 11 << "";
        QTest::addRow("NULL is_resigned") << "is_resigned" << null << 12 << "serving";
        QTest::addRow("NULL original_id") << "original_id" << null << 13 << "";
        QTest::addRow("compact start date")
            << "work_start_date" << QVariant(QStringLiteral("20100115")) << 7 << "2010-01-15T00:00:00.000";
    }
    void employeeRow()
    {
        QFETCH(QString, column);
        QFETCH(QVariant, stored);
        QFETCH(int, field);
        QFETCH(QString, expected);
        Fixture fixture;
        // Working years count to a fixed day.
        corvane::test::TestClock clock(corvane::readIsoMoment(QStringLiteral("2025-06-30T12:00:00")),
                                       &corvane::test::storage());
        fixture.exec(insertSql(QStringLiteral("employees"), kEmployeeColumnNames),
                     valuesWith(kEmployeeColumnNames, kEmployeeBase, column, stored));
        // The test clock has to be in place before this read, because the working years in the
        // result depend on the current day.
        const QList<Employee> bulk = corvane::test::waitFor(fixture.database().getEmployees());
        QCOMPARE(bulk.size(), 1);
        QCOMPARE(fields(bulk.first()).at(field), expected);
        const Row row = fixture.select(QStringLiteral("SELECT * FROM employees")).first();
        // The map form is given the same fixed clock, so both readings count working years to
        // 2025-06-30 and can be compared in full.
        QCOMPARE(fields(Employee::fromMap(row, clock.clock())), fields(bulk.first()));
    }
};

// The tests need an event loop but no GUI. As the Q_OBJECT class is defined in this source file,
// its moc output has to be included here too, or the program does not link.
QTEST_GUILESS_MAIN(TestRecordRows)
#include "test_record_rows.moc"
