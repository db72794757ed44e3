/*
 * Checks the yearly leave workbook by building it from records in memory, saving it and reading
 * the sheets back as rows of text. baseInput() supplies a fixed year, clock and staff; a test
 * changes the fields it needs and hands the result to write(), whose returned sheets are compared
 * cell by cell. Figures are expected with a leading "#", dates and names without one. Working
 * years, the detail order, the file name and the error for a refused row are checked by direct
 * calls that read no file.
 */
#include "core/json.h"
#include "core/record_fixtures.h"
#include "core/workbook_reader.h"
#include "exchange/xlsx_workbook.h"
#include "widgets/data_query/workbook_rules.h"
#include "widgets/data_query/yearly_workbook_rules.h"
#include "widgets/data_query/yearly_workbook_rules_internal.h"

#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

using namespace corvane;
using namespace data_query;
using namespace Qt::StringLiterals;
using Rows = QList<QStringList>;

namespace {

// Only the id, join date and interruption vary. The fixed texts matter too: yearFigures() expects
// 男, 操作员, 员工 and 党员 in A09's detail row.
Employee employee(const QString& id, QDate joined, int breakMonths = 0)
{
    Employee e;
    e.id = id;
    e.name = u"员工"_s + id;
    e.gender = u"男"_s;
    e.department = u"生产部"_s;
    e.position = u"操作员"_s;
    e.identity = u"员工"_s;
    e.politicalStatus = u"党员"_s;
    e.joinDate = Moment::fromDate(joined);
    e.workInterruptionMonths = breakMonths;
    return e;
}

// The record's name and department differ from those employee() gives the same id, so an expected
// row shows which source filled it: the statistics take the employee's and fall back to the
// record's for Z99, while the details take the record's.
LeaveRecord leave(const QString& employeeId, const QString& type, QDate start, QDate end, double days,
                  bool revoked = false)
{
    // Counts on across all tests of a run, so ids are unique but depend on the calls made before.
    // A test that needs an id must read it from the record.
    static int next = 0;
    LeaveRecord r =
        test::wholeDaysLeave(QString::number(++next), employeeId, type, start, end, days, revoked);
    r.employeeName = u"记录上的"_s + employeeId;
    r.department = u"记录部门"_s;
    return r;
}

// At the end of 2025 these employees have quotas of 5, 10 and 0 days: A09 is one day short of ten
// years, B10 completes them on 31 December, and C00 has not joined yet. Changing a join date
// changes the expected figures of the tests that keep this list.
YearlyWorkbookInput baseInput()
{
    YearlyWorkbookInput input;
    input.year = 2025;
    input.now = test::localMoment(2025, 6, 30, 9, 5, 7);
    input.employees = {employee(u"A09"_s, QDate(2016, 1, 1)), employee(u"B10"_s, QDate(2015, 12, 31)),
                       employee(u"C00"_s, QDate(2026, 3, 1))};
    return input;
}

// The tests address detail columns by position: 3 is the type, 4 the start date, 8 the days and 16
// the time of entry or change.
const QStringList kDetailHeader{
    u"员工ID"_s,   u"姓名"_s,     u"部门"_s,     u"请休假类型"_s, u"开始日期"_s,      u"开始时段"_s,
    u"结束日期"_s, u"结束时段"_s, u"请假天数"_s, u"性别"_s,       u"职务"_s,          u"身份"_s,
    u"政治面貌"_s, u"请假说明"_s, u"是否撤销"_s, u"记录人"_s,     u"登记/修改时间"_s, u"备注"_s};

} // namespace

// QtTest runs each private slot as a test, once per row of the slot with the same name plus _data.
// write() stands above that section so that it is not taken for a test.
class TestYearlyWorkbookRules : public QObject {
    Q_OBJECT

    QTemporaryDir _dir;

    // Each call uses the same path, so a test should keep the returned sheets and not go back to
    // the file.
    QList<test::WorkbookSheet> write(const YearlyWorkbookInput& input)
    {
        const QString path = _dir.filePath(u"yearly.xlsx"_s);
        {
            // The inner block ends the workbook's lifetime before the file is opened for reading.
            XlsxWorkbook book;
            writeYearlyWorkbook(input, book);
            book.saveAs(path);
        }
        return test::readWorkbook(path);
    }

private slots:
    // Years are whole years completed by 31 December 2025, less the interruption. Joining on 1
    // December 2015 gives 10 years and no further month; one month off leaves 9 years and 11
    // months, so 9 years and a quota of 5.
    void workingYearsAtTheEndOfTheYear_data()
    {
        QTest::addColumn<QDate>("joined");
        QTest::addColumn<int>("breakMonths");
        QTest::addColumn<int>("years");
        QTest::addColumn<int>("quota");
        QTest::addRow("9 whole years") << QDate(2016, 1, 1) << 0 << 9 << 5;
        QTest::addRow("exactly 10, joined on 31 December") << QDate(2015, 12, 31) << 0 << 10 << 10;
        QTest::addRow("interruption deducted") << QDate(2015, 12, 1) << 1 << 9 << 5;
        QTest::addRow("joined in the year") << QDate(2025, 1, 1) << 0 << 0 << 0;
        QTest::addRow("joined after the year: never negative") << QDate(2026, 3, 1) << 0 << 0 << 0;
        QTest::addRow("20 years") << QDate(2005, 1, 15) << 0 << 20 << 15;
    }
    void workingYearsAtTheEndOfTheYear()
    {
        QFETCH(QDate, joined);
        QFETCH(int, breakMonths);
        QFETCH(int, years);
        QFETCH(int, quota);
        QCOMPARE(_calculateWorkingYearsAtYear(joined, breakMonths, 2025), years);
        YearlyWorkbookInput input = baseInput();
        input.employees = {employee(u"E1"_s, joined, breakMonths)};
        input.includeDetails = false;
        // Rows 0 to 7 hold five lines of export facts, a blank, the title and the header, so row 8
        // is the first employee. Column 3 is the quota.
        QCOMPARE(write(input).first().rows.at(8).at(3), u"#"_s + QString::number(quota));
    }

    void emptyDatabase_data()
    {
        QTest::addColumn<bool>("includeDetails");
        QTest::addRow("with details: title and header only") << true;
        QTest::addRow("without details: one sheet") << false;
    }
    void emptyDatabase()
    {
        QFETCH(bool, includeDetails);
        YearlyWorkbookInput input = baseInput();
        input.includeDetails = includeDetails;
        const QList<test::WorkbookSheet> sheets = write(input);
        QCOMPARE(sheets.size(), includeDetails ? 2 : 1);
        QCOMPARE(sheets.at(0).name, u"员工统计信息"_s);
        // Without records no leave type columns follow 总请休假, yet every employee is listed with the
        // whole quota remaining.
        QCOMPARE(sheets.at(0).rows,
                 (Rows{{u"导出时间"_s, u"2025-06-30 09:05:07"_s},
                       {u"统计年份"_s, u"#2025"_s},
                       {u"导出范围"_s, u"全部员工（忽略筛选条件）"_s},
                       {u"员工总数"_s, u"#3"_s},
                       {u"请休假记录总数"_s, u"#0"_s},
                       {},
                       {u"员工统计信息"_s},
                       {u"员工ID"_s, u"姓名"_s, u"部门"_s, u"统计年可休年假"_s, u"统计年已休年假"_s,
                        u"统计年剩余年假"_s, u"总请休假"_s},
                       {u"A09"_s, u"员工A09"_s, u"生产部"_s, u"#5"_s, u"#0"_s, u"#5"_s, u"#0"_s},
                       {u"B10"_s, u"员工B10"_s, u"生产部"_s, u"#10"_s, u"#0"_s, u"#10"_s, u"#0"_s},
                       {u"C00"_s, u"员工C00"_s, u"生产部"_s, u"#0"_s, u"#0"_s, u"#0"_s, u"#0"_s}}));
        // Each text whole: column B as wide as "全部员工（忽略筛选条件）", column A as
        // "请休假记录总数"; the lone title does not widen its column.
        QCOMPARE(int(sheets.at(0).widths.value(1)), 26);
        // The widths fit two units per Chinese character, one per ASCII character and two spare: 7
        // × 2 + 2 = 16 here, and 6 × 2 + 1 + 2 = 15 for "登记/修改时间".
        QCOMPARE(int(sheets.at(0).widths.value(0)), 16);
        QCOMPARE(sheets.at(0).frozen, QString());
        if (includeDetails) {
            QCOMPARE(sheets.at(1).name, u"详细请休假记录"_s);
            QCOMPARE(sheets.at(1).rows, (Rows{{u"详细请休假记录"_s}, kDetailHeader}));
            // the title and the header stay in view; "登记/修改时间" fits its column
            QCOMPARE(sheets.at(1).frozen, u"A3"_s);
            QCOMPARE(int(sheets.at(1).widths.value(16)), 15);
            QCOMPARE(int(sheets.at(1).widths.value(0)), 8);
        }
    }

    void yearFigures()
    {
        YearlyWorkbookInput input = baseInput();
        Json holidays = Json::array();
        holidays.push_back(parseJson(
            QByteArray(R"({"id":"1","startDate":"2025-01-01","endDate":"2025-01-01","type":"休息日"})")));
        input.calendar = LeaveCalendar(holidays, QStringList{});
        // Lower case here against employee B10: the member's figures below hold only if ids are
        // matched without regard to case.
        input.shiftFlexMemberIds = {u"b10"_s};
        LeaveRecord revoked = leave(u"A09"_s, u"年假"_s, QDate(2025, 3, 3), QDate(2025, 3, 4), 2, true);
        revoked.reason = u"=1+1"_s;
        revoked.editedBy = u"clerk"_s;
        revoked.editedAt = test::localMoment(2025, 3, 5, 17, 30);
        // The stored days decide how a record crossing the new year is cut. 28 December to 5
        // January has 9 natural days, so a stored 9 means natural days; 4 matches the working days
        // 30 and 31 December, 2 and 3 January.
        input.leaveRecords = {
            // natural days stored: the natural days 1 to 5 January
            leave(u"A09"_s, u"事假"_s, QDate(2024, 12, 28), QDate(2025, 1, 5), 9),
            // fewer: the working days 2 and 3 January (1 January is a holiday)
            leave(u"A09"_s, u"病假"_s, QDate(2024, 12, 28), QDate(2025, 1, 5), 4),
            // a member's annual leave from the year before: totals only
            leave(u"B10"_s, u"年假"_s, QDate(2024, 12, 30), QDate(2025, 1, 2), 4), revoked,
            leave(u"A09"_s, u"年假"_s, QDate(2025, 2, 3), QDate(2025, 2, 7), 5),
            leave(u"C00"_s, u"年假"_s, QDate(2025, 4, 1), QDate(2025, 4, 1), 1),
            leave(u"Z99"_s, u"事假"_s, QDate(2023, 5, 5), QDate(2023, 5, 5), 1), // no employee, not in 2025
        };
        const QList<test::WorkbookSheet> sheets = write(input);
        QCOMPARE(sheets.size(), 2);
        const Rows& figures = sheets.at(0).rows;
        // Seven records go in. The one from 2023 is not counted, the revoked one is; Z99 still
        // gets a row, all zeros.
        QCOMPARE(figures.at(4), (QStringList{u"请休假记录总数"_s, u"#6"_s}));
        // A09's total is 5 + 2 + 5 - 2 = 10, and its used annual leave 5 - 2 = 3. C00 has no
        // quota, so one day taken leaves -1: the remainder is not held at zero.
        QCOMPARE(figures.mid(7),
                 (Rows{{u"员工ID"_s, u"姓名"_s, u"部门"_s, u"统计年可休年假"_s, u"统计年已休年假"_s,
                        u"统计年剩余年假"_s, u"总请休假"_s, u"事假"_s, u"病假"_s, u"年假"_s},
                       // the revoked 2 days lower the total and the used annual leave once
                       {u"A09"_s, u"员工A09"_s, u"生产部"_s, u"#5"_s, u"#3"_s, u"#2"_s, u"#10"_s, u"#5"_s,
                        u"#2"_s, u"#3"_s},
                       {u"B10"_s, u"员工B10"_s, u"生产部"_s, u"#10"_s, u"#0"_s, u"#10"_s, u"#4"_s, u"#0"_s,
                        u"#0"_s, u"#4"_s},
                       {u"C00"_s, u"员工C00"_s, u"生产部"_s, u"#0"_s, u"#1"_s, u"#-1"_s, u"#1"_s, u"#0"_s,
                        u"#0"_s, u"#1"_s},
                       {u"Z99"_s, u"记录上的Z99"_s, u"记录部门"_s, u"#0"_s, u"#0"_s, u"#0"_s, u"#0"_s,
                        u"#0"_s, u"#0"_s, u"#0"_s}}));

        const Rows& details = sheets.at(1).rows;
        QCOMPARE(details.mid(0, 2), (Rows{{u"详细请休假记录"_s}, kDetailHeader}));
        // The details count differently from the statistics: B10's leave shows 1, for 2 January
        // alone, where the total has all 4 stored days.
        QStringList days;
        for (const QStringList& row : details.mid(2))
            days.append(row.at(0) + u" "_s + row.at(3) + u" "_s + row.at(8));
        // working days inside the year for every record, revoked ones positive
        QCOMPARE(days, (QStringList{u"A09 事假 #2"_s, u"A09 病假 #2"_s, u"A09 年假 #5"_s, u"A09 年假 #2"_s,
                                    u"B10 年假 #1"_s, u"C00 年假 #1"_s}));
        // Row 5 is the revoked leave, A09's fourth record after title and header. The reason
        // "=1+1" must come back as that very text. The row has 17 cells because 备注, the 18th
        // column, is not set.
        QCOMPARE(details.at(5),
                 (QStringList{u"A09"_s, u"记录上的A09"_s, u"记录部门"_s, u"年假"_s, u"2025-03-03"_s,
                              u"全天"_s, u"2025-03-04"_s, u"全天"_s, u"#2"_s, u"男"_s, u"操作员"_s, u"员工"_s,
                              u"党员"_s, u"=1+1"_s, u"是"_s, u"clerk"_s, u"2025-03-05 17:30"_s}));
        QCOMPARE(details.at(2).at(4), u"2024-12-28"_s); // the record's own dates, not cut
    }

    // A record imported back to front, from 2 January 2025 to 30 December 2024: the statistics
    // take each record whose start or end lies in the year.
    void startAfterEnd_data()
    {
        QTest::addColumn<int>("year");
        QTest::addColumn<QString>("employeeId");
        QTest::addColumn<QStringList>("figures"); // used, remaining, total, 年假
        QTest::addRow("non-member, the year of its start: no working days used")
            << 2025 << u"A09"_s << QStringList{u"#0"_s, u"#10"_s, u"#2"_s, u"#2"_s};
        QTest::addRow("member, the year of its start: its stored days used")
            << 2025 << u"B10"_s << QStringList{u"#2"_s, u"#8"_s, u"#2"_s, u"#2"_s};
        QTest::addRow("member, the year of its end: the totals only")
            << 2024 << u"B10"_s << QStringList{u"#0"_s, u"#10"_s, u"#2"_s, u"#2"_s};
    }
    void startAfterEnd()
    {
        QFETCH(int, year);
        QFETCH(QString, employeeId);
        QFETCH(QStringList, figures);
        YearlyWorkbookInput input = baseInput();
        input.year = year;
        input.employees = {employee(employeeId, QDate(2014, 1, 1))}; // quota 10 in both years
        input.includeDetails = false;
        input.shiftFlexMemberIds = {u"b10"_s};
        // Counted forward, this span has no working days, so a figure of 2 can come only from the
        // stored days.
        input.leaveRecords = {leave(employeeId, u"年假"_s, QDate(2025, 1, 2), QDate(2024, 12, 30), 2)};
        const Rows rows = write(input).first().rows;
        QCOMPARE(rows.at(4), (QStringList{u"请休假记录总数"_s, u"#1"_s}));
        QCOMPARE(rows.at(7).mid(7), QStringList{u"年假"_s});
        QCOMPARE(rows.at(8).mid(4), figures);
    }

    // The details' order: id in text order (case apart), then start date (a missing one
    // first), then the stored order; in a large list too, which is read in parts on several
    // threads.
    void detailOrderById_data()
    {
        QTest::addColumn<int>("records");
        QTest::addRow("a few") << 300;
        QTest::addRow("enough to be split") << 60000;
    }
    void detailOrderById()
    {
        QFETCH(int, records);
        // Text order here is "", "E1", "E10", "E10 ", "E9", "e10", "张三": the trailing space and
        // the case each make a separate id, and digits are not compared as numbers.
        const QStringList ids{u"E10"_s, u"e10"_s, u"E9"_s, u""_s, u"张三"_s, u"E1"_s, u"E10 "_s};
        QList<LeaveRecord> list;
        for (int at = 0; at < records; ++at) {
            // The dates repeat every 40 records, so many records share both id and date, and only
            // the stored order can separate them.
            const QDate day = QDate(2025, 1, 1).addDays((at * 7) % 40);
            LeaveRecord record = test::wholeDaysLeave(
                QString::number(at), ids.at((at * 5 + at / 11) % ids.size()), u"事假"_s, day, day, 1);
            if (at % 13 == 0)
                record.startDate = Moment();
            list.append(record);
        }
        // Drops every third record, so the expected positions have gaps: they index the whole
        // list, not the kept part.
        const auto keep = [](const LeaveRecord& record) { return record.id.toInt() % 3 != 0; };
        QList<qsizetype> expected;
        for (qsizetype at = 0; at < list.size(); ++at) {
            if (keep(list.at(at)))
                expected.append(at);
        }
        // The sort must be stable, as the comparison says nothing about records with equal id and
        // date.
        std::stable_sort(expected.begin(), expected.end(), [&](qsizetype a, qsizetype b) {
            const int byId = QString::compare(list.at(a).employeeId, list.at(b).employeeId);
            if (byId != 0)
                return byId < 0;
            // A null QDate has the lowest possible Julian day, which puts records without a start
            // date first within their id.
            return list.at(a).startDate.date().toJulianDay() < list.at(b).startDate.date().toJulianDay();
        });
        QCOMPARE(detailOrder(list, keep), expected);
    }

    // A detail row that the writer refuses names its record, though the rows are made on
    // another thread than the one writing them.
    void refusedReasonNamesItsRecord()
    {
        YearlyWorkbookInput input = baseInput();
        // A09 sorts before B10, so 3000 good rows precede the refused one. The remainder by 300
        // keeps the dates within 2025.
        for (int day = 0; day < 3000; ++day)
            input.leaveRecords.append(leave(u"A09"_s, u"事假"_s, QDate(2025, 1, 1).addDays(day % 300),
                                            QDate(2025, 1, 1).addDays(day % 300), 1));
        LeaveRecord longReason = leave(u"B10"_s, u"事假"_s, QDate(2025, 3, 3), QDate(2025, 3, 3), 1);
        // One character more than the 32767 an Excel cell can hold.
        longReason.reason = QString(32768, u'长');
        input.leaveRecords.append(longReason);
        XlsxWorkbook book;
        try {
            writeYearlyWorkbook(input, book);
            QFAIL("the long reason was written");
        } catch (const WorkbookError& error) {
            // Only the start is compared, which leaves the wording of the cause after it free.
            const QString start =
                u"请假记录（ID %1，B10 记录上的B10，2025-03-03）无法写入，"_s.arg(longReason.id);
            QVERIFY2(error.message().startsWith(start), qPrintable(error.message()));
        }
    }

    void fileNameHasAFourDigitYear()
    {
        // The parts of this moment all differ, so swapped fields would show; a two-digit year
        // would give 311112 instead of 20311112.
        QCOMPARE(yearlyWorkbookFileName(test::localMoment(2031, 11, 12, 23, 59, 58)),
                 u"全部员工请休假数据_20311112_235958.xlsx"_s);
    }
};

QTEST_GUILESS_MAIN(TestYearlyWorkbookRules)
#include "test_yearly_workbook_rules.moc"
