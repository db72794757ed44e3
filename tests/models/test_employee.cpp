/*
 * Checks how an Employee is read from a database row and from the cells of a CSV line, and how it
 * is written back as a row and as JSON. Both readers derive the working years and the leave quota
 * from the start date, the months of interruption and a given day, here always 10 March 2025, so
 * the expected numbers do not age. The two differ in strictness: a database row needs exact types
 * and an ISO date, while CSV cells are texts and allow several date forms. toMapReadsBack ties
 * them together by sending a CSV employee through toMap and fromMap.
 */
#include "core/errors.h"
#include "core/record_fixtures.h"
#include "models/employee.h"
#include "models/leave_record.h"

#include <QTest>

#include <concepts>
#include <optional>

using namespace corvane;
using namespace Qt::StringLiterals;
using corvane::test::localMoment;
using corvane::test::makeRow;

// Lets a Row travel as test data through addColumn and QFETCH in fromMapRejectsMalformedRows. The
// macro has to stand outside any namespace.
Q_DECLARE_METATYPE(corvane::Row)

namespace {

// Today in every test of this file.
const Moment kNow = localMoment(2025, 3, 10, 12, 30);

} // namespace

// The clock's function returns kNow, so no expectation depends on the real date. Tests of
// fromCsvRow pass kNow.date() instead, as that method takes a day and not a clock.
class TestEmployee : public QObject {
    Q_OBJECT

    // Reads a missing start date as kNow; the working years count to its day.
    const Clock _clock{[] { return kNow; }};

private slots:
    void fromMapReadsEveryColumn()
    {
        const Row row = makeRow({{u"id", u"E001"_s},
                                 {u"name", u"张三"_s},
                                 {u"gender", u"男"_s},
                                 {u"department", u"办公室"_s},
                                 {u"position", u"科员"_s},
                                 {u"identity", u"已离职"_s},
                                 {u"political_status", u"群众"_s},
                                 {u"work_start_date", u"2010-03-11"_s},
                                 {u"break_months", qint64(2)},
                                 {u"annual_leave_quota", qint64(15)},
                                 {u"remarks", u"备注"_s},
                                 {u"is_resigned", qint64(1)},
                                 {u"original_id", u"E000"_s}});
        const Employee e = Employee::fromMap(row, _clock);
        QCOMPARE(e.id, u"E001"_s);
        QCOMPARE(e.name, u"张三"_s);
        QCOMPARE(e.gender, u"男"_s);
        QCOMPARE(e.department, u"办公室"_s);
        QCOMPARE(e.position, u"科员"_s);
        QCOMPARE(e.identity, u"已离职"_s);
        QCOMPARE(e.politicalStatus, u"群众"_s);
        // A date without a time is read as local midnight of that day.
        QCOMPARE(e.joinDate, localMoment(2010, 3, 11));
        QCOMPARE(e.workInterruptionMonths, 2);
        // 179 whole months (10 March is before the 11th) less 2 = 177 -> 14 years.
        QCOMPARE(e.workingYears, 14);
        // The row stores 15, but 14 working years give 10: the stored quota is not taken over.
        QCOMPARE(e.annualLeaveQuota, 10);
        QCOMPARE(e.remarks, u"备注"_s);
        QCOMPARE(e.isResigned, true);
        QCOMPARE(e.originalId, u"E000"_s);
    }

    void fromMapMissingColumns()
    {
        // A column that is absent and one that holds null are treated alike: both texts become
        // empty.
        const Employee e = Employee::fromMap(makeRow({{u"id", u"E9"_s}, {u"name", QVariant()}}), _clock);
        QCOMPARE(e.id, u"E9"_s);
        QCOMPARE(e.name, u""_s);
        QCOMPARE(e.remarks, u""_s);
        QCOMPARE(e.originalId, u""_s);
        // The missing start date takes the clock's full moment, 12:30 included, which leaves no
        // months worked and so no years and no quota.
        QCOMPARE(e.joinDate, kNow);
        QCOMPARE(e.workInterruptionMonths, 0);
        QCOMPARE(e.workingYears, 0);
        QCOMPARE(e.annualLeaveQuota, 0);
        QCOMPARE(e.isResigned, false);
    }

    // The quota always follows from the start date, the interruption and today.
    void fromMapDerivesQuota_data()
    {
        QTest::addColumn<QString>("startDate");
        QTest::addColumn<qint64>("breakMonths");
        QTest::addColumn<int>("years");
        QTest::addColumn<int>("quota");
        QTest::addRow("stored quota 10 ignored, three years back") << u"2022-03-10"_s << qint64(0) << 3 << 5;
        // From 11 March 2024 to 10 March 2025 only 11 months are complete, so the year does not
        // count yet.
        QTest::addRow("a day short of one year") << u"2024-03-11"_s << qint64(0) << 0 << 0;
        QTest::addRow("start in the future") << u"2026-01-01"_s << qint64(0) << -1 << 0;
        // 12 months worked less 20 leave -8, which gives -1 year, not the 0 that division cutting
        // towards zero would give. Negative years earn no quota.
        QTest::addRow("interruption above months worked") << u"2024-03-10"_s << qint64(20) << -1 << 0;
        // Exactly 240 months: the twentieth year counts on the day it is complete.
        QTest::addRow("twenty years") << u"2005-03-10"_s << qint64(0) << 20 << 15;
    }
    void fromMapDerivesQuota()
    {
        QFETCH(QString, startDate);
        QFETCH(qint64, breakMonths);
        QFETCH(int, years);
        QFETCH(int, quota);
        // Every row stores a quota of 10, which no case expects, so a quota copied from the column
        // would fail each of them.
        const Employee e = Employee::fromMap(makeRow({{u"id", u"E1"_s},
                                                      {u"work_start_date", startDate},
                                                      {u"break_months", breakMonths},
                                                      {u"annual_leave_quota", qint64(10)}}),
                                             _clock);
        QCOMPARE(e.workingYears, years);
        QCOMPARE(e.annualLeaveQuota, quota);
    }

    // Only the integer 1 means resigned. Other values, the text "1" included, read as false
    // without an error, unlike a text in break_months, which is refused.
    void fromMapResignedFlag_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("resigned");
        QTest::addRow("integer 1") << QVariant(qint64(1)) << true;
        QTest::addRow("integer 0") << QVariant(qint64(0)) << false;
        QTest::addRow("integer 2") << QVariant(qint64(2)) << false;
        QTest::addRow("null") << QVariant() << false;
        QTest::addRow("text 1") << QVariant(u"1"_s) << false;
    }
    void fromMapResignedFlag()
    {
        QFETCH(QVariant, value);
        QFETCH(bool, resigned);
        QCOMPARE(Employee::fromMap(makeRow({{u"id", u"E1"_s}, {u"is_resigned", value}}), _clock).isResigned,
                 resigned);
    }

    void fromMapRejectsMalformedRows_data()
    {
        QTest::addColumn<Row>("row");
        // True where the value has the wrong type for its column, false where it is a text but no
        // valid date.
        QTest::addColumn<bool>("typeError");
        QTest::addRow("integer name") << makeRow({{u"name", qint64(7)}}) << true;
        QTest::addRow("text break months") << makeRow({{u"break_months", u"3"_s}}) << true;
        QTest::addRow("integer start date") << makeRow({{u"work_start_date", qint64(20200101)}}) << true;
        // The same form is accepted in a CSV cell; a stored date must be in ISO form.
        QTest::addRow("slashed start date") << makeRow({{u"work_start_date", u"2020/01/05"_s}}) << false;
        // Not rolled over into March: stored dates must exist in the calendar, while _parseDate
        // carries a month 13 into the next year.
        QTest::addRow("30 February") << makeRow({{u"work_start_date", u"2024-02-30"_s}}) << false;
    }
    void fromMapRejectsMalformedRows()
    {
        QFETCH(Row, row);
        QFETCH(bool, typeError);
        test::verifyRefused(typeError, [&] { Employee::fromMap(row, _clock); });
    }

    void toMapWritesThirteenColumns()
    {
        Employee e;
        e.id = u"E1"_s;
        e.name = u"李四"_s;
        e.politicalStatus = u"党员"_s;
        // The time of day is there to be dropped: the row must hold the date alone.
        e.joinDate = localMoment(2020, 1, 15, 9, 45);
        e.workInterruptionMonths = 3;
        e.annualLeaveQuota = 5;
        e.isResigned = true;
        const Row row = e.toMap();
        // The order of the columns is checked too. Working years are not among them, as fromMap
        // works them out anew.
        QCOMPARE(row.columns(),
                 QStringList({u"id"_s, u"name"_s, u"gender"_s, u"department"_s, u"position"_s, u"identity"_s,
                              u"political_status"_s, u"work_start_date"_s, u"break_months"_s,
                              u"annual_leave_quota"_s, u"remarks"_s, u"is_resigned"_s, u"original_id"_s}));
        QCOMPARE(row.value(u"political_status"_s), QVariant(u"党员"_s));
        QCOMPARE(row.value(u"work_start_date"_s), QVariant(u"2020-01-15"_s));
        QCOMPARE(row.value(u"break_months"_s), QVariant(qint64(3)));
        QCOMPARE(row.value(u"annual_leave_quota"_s), QVariant(qint64(5)));
        // The flag is written as the integer 1, the one value fromMap reads back as resigned.
        QCOMPARE(row.value(u"is_resigned"_s), QVariant(qint64(1)));
        // Unset texts are stored as "", never as a null text the driver would bind as NULL.
        QCOMPARE(row.value(u"gender"_s).typeId(), QMetaType::QString);
        // isNull is asked for because a null QString compares equal to "", so a plain comparison
        // would miss the difference.
        QVERIFY(!row.value(u"gender"_s).toString().isNull());
        QVERIFY(!row.value(u"original_id"_s).toString().isNull());
    }

    void toMapReadsBack()
    {
        // Starting from a CSV row fills the derived fields as well: 154 whole months less 4 make
        // 150, so 12 years. Both readers count to the day of kNow, otherwise the years could
        // differ.
        const Employee e =
            Employee::fromCsvRow(QStringList({u"E7"_s, u"王五"_s, u"女"_s, u"财务科"_s, u"会计"_s, u"在编"_s,
                                              u"群众"_s, u"2012-05-06"_s, u"4"_s, u"无"_s, u"否"_s, u""_s}),
                                 kNow.date());
        // Compares field by field, since == on employees looks at the id alone.
        QCOMPARE(test::allFields(Employee::fromMap(e.toMap(), _clock)), test::allFields(e));
    }

    void toJsonWritesFourteenKeys()
    {
        Employee e;
        e.id = u"E1"_s;
        e.name = u"李四"_s;
        e.gender = u"女"_s;
        e.department = u"办公室"_s;
        e.position = u"科员"_s;
        e.identity = u"在编"_s;
        e.politicalStatus = u"党员"_s;
        e.joinDate = localMoment(2020, 1, 15);
        // Set by hand to show that toJson writes the field as it stands: counted to kNow, 61
        // months less 2 would give 4 years, not 5.
        e.workingYears = 5;
        e.workInterruptionMonths = 2;
        e.annualLeaveQuota = 5;
        e.remarks = u""_s;
        e.originalId = u""_s;
        // The text fixes the order of the keys as well as the values. Unlike toMap it includes the
        // working years, writes the start date with its time and the flag as true or false.
        QCOMPARE(
            dumpJson(e.toJson()),
            u"{\"id\":\"E1\",\"name\":\"李四\",\"gender\":\"女\",\"department\":\"办公室\",\"position\":"
            u"\"科员\","
            "\"identity\":\"在编\",\"politicalStatus\":\"党员\",\"joinDate\":\"2020-01-15T00:00:00.000\","
            "\"workingYears\":5,\"workInterruptionMonths\":2,\"annualLeaveQuota\":5,\"remarks\":\"\","
            "\"isResigned\":false,\"originalId\":\"\"}"_s);
    }

    void fromCsvRow_data()
    {
        QTest::addColumn<QStringList>("cells");
        QTest::addColumn<bool>("resigned");
        QTest::addColumn<QString>("originalId");
        QTest::addColumn<int>("breakMonths");

        const QStringList ten = {u"E1"_s,   u"张三"_s, u"男"_s,         u"办公室"_s, u"科员"_s,
                                 u"在编"_s, u"群众"_s, u"2020-01-05"_s, u"0"_s,      u"备注"_s};
        QTest::addRow("10 cells: serving, no original id") << ten << false << u""_s << 0;
        // The flag is trimmed and its case ignored before it is compared.
        QTest::addRow("12 cells, TRUE with blanks")
            << (ten + QStringList{u"  TRUE "_s, u"E0"_s}) << true << u"E0"_s << 0;
        // The twelfth cell may be missing; the original id is then empty.
        QTest::addRow("11 cells, 是") << (ten + QStringList{u"是"_s}) << true << u""_s << 0;
        // The blanks trimmed from the flag include the ideographic space U+3000 and the mark
        // U+FEFF, not just ASCII ones.
        QTest::addRow("trimmed 1") << (ten + QStringList{u"\u30001\uFEFF"_s, u""_s}) << true << u""_s << 0;
        // The original id is read whatever the flag says.
        QTest::addRow("否") << (ten + QStringList{u"否"_s, u"E0"_s}) << false << u"E0"_s << 0;
        QTest::addRow("yes is not a flag") << (ten + QStringList{u"yes"_s, u""_s}) << false << u""_s << 0;
        // The original id keeps its blanks, although the flag in the cell before it is trimmed.
        QTest::addRow("cells after the twelfth ignored")
            << (ten + QStringList{u"0"_s, u" E0 "_s, u"extra"_s}) << false << u" E0 "_s << 0;
        QStringList hex = ten;
        // The months are trimmed and may be hexadecimal: 0x10 is 16, which leaves 46 of the 62
        // months and so 3 years.
        hex[8] = u" 0x10 "_s;
        QTest::addRow("hexadecimal interruption") << hex << false << u""_s << 16;
        QStringList negative = ten;
        // A negative number is accepted and adds to the months worked: 62 + 3 = 65, still 5 years.
        negative[8] = u"-3"_s;
        QTest::addRow("negative interruption") << negative << false << u""_s << -3;
    }
    void fromCsvRow()
    {
        QFETCH(QStringList, cells);
        QFETCH(bool, resigned);
        QFETCH(QString, originalId);
        QFETCH(int, breakMonths);
        const Employee e = Employee::fromCsvRow(cells, kNow.date());
        QCOMPARE(e.id, cells[0]);
        QCOMPARE(e.politicalStatus, cells[6]);
        QCOMPARE(e.joinDate, localMoment(2020, 1, 5));
        QCOMPARE(e.workInterruptionMonths, breakMonths);
        QCOMPARE(e.remarks, cells[9]);
        QCOMPARE(e.isResigned, resigned);
        QCOMPARE(e.originalId, originalId);
        // 2020-01-05 to 2025-03-10: 62 months less the interruption.
        QCOMPARE(e.workingYears, (62 - breakMonths) / 12);
        // The cases come to 3 or 5 working years, and both give a quota of 5.
        QCOMPARE(e.annualLeaveQuota, 5);
    }

    void fromCsvRowKeepsTextCellsUnchanged()
    {
        // Only the date cell is trimmed here. Blanks in the id matter, because employees are equal
        // only if their ids match exactly.
        const Employee e =
            Employee::fromCsvRow(QStringList({u" E1 "_s, u" 张三"_s, u""_s, u""_s, u""_s, u""_s, u""_s,
                                              u" 2020/1/5 "_s, u"0"_s, u" 备注 "_s}),
                                 kNow.date());
        QCOMPARE(e.id, u" E1 "_s);
        QCOMPARE(e.name, u" 张三"_s);
        QCOMPARE(e.remarks, u" 备注 "_s);
        QCOMPARE(e.joinDate, localMoment(2020, 1, 5));
    }

    void fromCsvRowRejects_data()
    {
        QTest::addColumn<QStringList>("cells");
        QTest::addColumn<QString>("message");
        const QStringList ten = {u"E1"_s,   u"张三"_s, u"男"_s,         u"办公室"_s, u"科员"_s,
                                 u"在编"_s, u"群众"_s, u"2020-01-05"_s, u"0"_s,      u"备注"_s};
        // A null message means that the type of the exception is checked but not its text.
        QTest::addRow("9 cells") << ten.mid(0, 9) << QString();
        QStringList badDate = ten;
        badDate[7] = u"2020.1.5"_s;
        QTest::addRow("dotted date") << badDate << u"无法识别的日期格式: 2020.1.5"_s;
        // Dates outside the years 1 to 9999 would be stored but never read back.
        for (const QString& date :
             {u"12010-3-5"_s, u"10000/1/1"_s, u"9999/13/1"_s, u"2020/1/3000000"_s, u"-1/1/1"_s}) {
            // 9999/13/1 is among them because month 13 rolls over into the year 10000, and the
            // 3000000 days run past 9999 as well: the limit holds for the resulting date, not just
            // the written year. The message quotes the cell as it was given.
            QStringList outside = ten;
            outside[7] = date;
            QTest::addRow("date %s", qPrintable(date)) << outside << u"无法识别的日期格式: "_s + date;
        }
        QStringList badMonths = ten;
        badMonths[8] = u"3个月"_s;
        QTest::addRow("interruption not an integer") << badMonths << QString();
        QStringList emptyMonths = ten;
        // An empty cell is refused, not read as 0, although a months column missing from a
        // database row gives 0.
        emptyMonths[8] = u""_s;
        QTest::addRow("interruption empty") << emptyMonths << QString();
    }
    void fromCsvRowRejects()
    {
        QFETCH(QStringList, cells);
        QFETCH(QString, message);
        try {
            Employee::fromCsvRow(cells, kNow.date());
            // Reached only if nothing was thrown. An exception other than FormatError is not
            // caught here and fails the test too.
            QFAIL("the row was accepted");
        } catch (const FormatError& error) {
            if (!message.isNull())
                QCOMPARE(error.message(), message);
        }
    }

    void parseDate_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDate>("date");
        QTest::addRow("slashes") << u"2020/1/5"_s << QDate(2020, 1, 5);
        QTest::addRow("one-digit dashes") << u"2020-1-5"_s << QDate(2020, 1, 5);
        QTest::addRow("ISO") << u"2020-01-05"_s << QDate(2020, 1, 5);
        QTest::addRow("compact ISO") << u"20200105"_s << QDate(2020, 1, 5);
        QTest::addRow("month 13 rolls into the next year") << u"2020/13/1"_s << QDate(2021, 1, 1);
        // 2020 is a leap year, so the day before 1 March is the 29th.
        QTest::addRow("day 0 is the last day of the month before") << u"2020-3-0"_s << QDate(2020, 2, 29);
    }
    void parseDate()
    {
        QFETCH(QString, text);
        QFETCH(QDate, date);
        QCOMPARE(Employee::_parseDate(text), Moment::fromDate(date));
    }

    void toStringNamesIdNameDepartment()
    {
        Employee e;
        e.id = u"E1"_s;
        e.name = u"张三"_s;
        e.department = u"办公室"_s;
        QCOMPARE(e.toString(), u"Employee{id: E1, name: 张三, department: 办公室}"_s);
    }

    // a and b share an id under different names and are equal; a and c share the name but not the
    // id and are not.
    void equalityByIdOnly()
    {
        Employee a;
        a.id = u"E1"_s;
        a.name = u"张三"_s;
        Employee b = a;
        b.name = u"李四"_s;
        Employee c = a;
        c.id = u"E2"_s;
        QCOMPARE(a == b, true);
        QCOMPARE(a == c, false);
        // A record of another type with the same id cannot even be compared.
        static_assert(!std::equality_comparable_with<Employee, LeaveRecord>);
    }
};

QTEST_GUILESS_MAIN(TestEmployee)
#include "test_employee.moc"
