#include "core/errors.h"
#include "core/record_fixtures.h"
#include "core/workbook_reader.h"
#include "exchange/xlsx_workbook.h"
#include "widgets/data_query/query_workbook_rules.h"

#include <QTemporaryDir>
#include <QTest>

using namespace corvane;
using namespace data_query;
using namespace Qt::StringLiterals;
using Rows = QList<QStringList>;

namespace {

const Moment kNow = test::localMoment(2025, 6, 30, 9, 5, 7);

Employee employee(const QString& id, const QString& name, QDate joined, int quota)
{
    Employee e = test::officeEmployee(id, name, joined);
    e.annualLeaveQuota = quota;
    e.workingYears = 12;
    return e;
}

LeaveRecord leave(const QString& id, const QString& employeeId, const QString& type, QDate start, QDate end,
                  double days, bool revoked = false)
{
    return test::officeLeave(id, employeeId, type, start, end, days, revoked);
}

QueryWorkbookInput baseInput()
{
    QueryWorkbookInput input;
    input.now = kNow;
    input.conditions.selectedYears = {2025};
    input.employees = {employee(u"E001"_s, u"张三"_s, QDate(2010, 3, 1), 10)};
    return input;
}

} // namespace

Q_DECLARE_METATYPE(QueryConditions)

class TestQueryWorkbookRules : public QObject {
    Q_OBJECT

    QTemporaryDir _dir;

    test::WorkbookSheet writeSheet(const QueryWorkbookInput& input)
    {
        const QString path = _dir.filePath(u"book.xlsx"_s);
        {
            XlsxWorkbook book;
            writeQueryWorkbook(input, book);
            book.saveAs(path);
        }
        const QList<test::WorkbookSheet> sheets = test::readWorkbook(path);
        if (sheets.size() != 1 || sheets.first().name != u"查询结果"_s)
            return {u"unexpected sheets"_s, {{u"unexpected sheets"_s}}, {}, {}};
        return sheets.first();
    }
    Rows write(const QueryWorkbookInput& input) { return writeSheet(input).rows; }

private slots:
    void headerBlock_data()
    {
        QTest::addColumn<QueryConditions>("conditions");
        QTest::addColumn<Rows>("conditionRows");
        QueryConditions defaults;
        defaults.selectedYears = {2025};
        QTest::addRow("defaults: the current year only") << defaults << Rows{{u"指定年份"_s, u"2025"_s}};

        QueryConditions every;
        every.employeeIdText = u" E001 "_s;
        every.employeeNameText = u"张"_s;
        every.selectedLeaveType = u"事假"_s;
        every.selectedDepartment = u"办公室"_s;
        every.selectedPosition = u"科员"_s;
        every.selectedIdentity = u"员工"_s;
        every.selectedPoliticalStatus = u"群众"_s;
        every.selectedGender = u"女"_s;
        every.queryStartDate = QDate(2024, 2, 1);
        every.queryEndDate = QDate(2025, 3, 31);
        every.daysConditionText = u"  >= 1.5 "_s;
        every.selectedYears = {2025, 2023, 2024};
        QTest::addRow("every condition, in the table's order")
            << every
            << Rows{{u"员工ID"_s, u" E001 "_s},
                    {u"姓名"_s, u"张"_s},
                    {u"请休假类型"_s, u"事假"_s},
                    {u"部门"_s, u"办公室"_s},
                    {u"职务"_s, u"科员"_s},
                    {u"身份"_s, u"员工"_s},
                    {u"政治面貌"_s, u"群众"_s},
                    {u"性别"_s, u"女"_s},
                    {u"开始日期"_s, u"2024-02-01"_s},
                    {u"结束日期"_s, u"2025-03-31"_s},
                    {u"查询时间段"_s, u"2024-02-01 到 2025-03-31"_s},
                    {u"请休假天数"_s, u">= 1.5"_s},
                    {u"指定年份"_s, u"2023、2024、2025"_s}};

        QueryConditions off = defaults;
        off.yearFilterEnabled = false;
        off.selectedGender = QString(); // "set but empty" writes nothing
        off.queryEndDate = QDate(2025, 1, 31);
        QTest::addRow("year filter off, empty gender, one date")
            << off << Rows{{u"结束日期"_s, u"2025-01-31"_s}};
    }
    void headerBlock()
    {
        QFETCH(QueryConditions, conditions);
        QFETCH(Rows, conditionRows);
        QueryWorkbookInput input = baseInput();
        input.conditions = conditions;
        input.results = {leave(u"1"_s, u"E001"_s, u"事假"_s, QDate(2025, 3, 3), QDate(2025, 3, 3), 1)};
        const Rows rows = write(input);
        Rows expected{{u"导出时间"_s, u"2025-06-30 09:05:07"_s}, {u"查询条件"_s}};
        expected += conditionRows;
        expected += Rows{{u"查询结果数量"_s, u"1"_s}, {}};
        QCOMPARE(rows.mid(0, expected.size()), expected);
        QCOMPARE(rows.at(expected.size()), QStringList{u"员工统计信息"_s}); // no summary given
    }

    void queriedEmployeeByTrimmedExactId_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("found");
        QTest::addRow("exact") << u"E001"_s << true;
        QTest::addRow("blanks around") << u"  E001\u3000"_s << true;
        QTest::addRow("partial") << u"E00"_s << false;
        QTest::addRow("other letter case") << u"e001"_s << false;
        QTest::addRow("empty") << QString() << false;
    }
    void queriedEmployeeByTrimmedExactId()
    {
        QFETCH(QString, typed);
        QFETCH(bool, found);
        QCOMPARE(queriedEmployee(typed, baseInput().employees).has_value(), found);
    }

    void summaryYearIsTheStartDatesElseTheCurrent()
    {
        QueryConditions c;
        QCOMPARE(summaryYear(c, kNow), 2025);
        c.queryStartDate = QDate(2023, 12, 31);
        QCOMPARE(summaryYear(c, kNow), 2023);
    }

    void summaryStatisticsAndDetails()
    {
        QueryWorkbookInput input = baseInput();
        input.employees.append(employee(u"E002"_s, u"李四"_s, QDate(2020, 1, 1), 5));
        input.shiftFlexMemberIds = {u"e002"_s}; // the record's id trimmed, without regard to case
        input.conditions.selectedYears = {2025};
        LeaveRecord revoked =
            leave(u"3"_s, u"E001"_s, u"事假"_s, QDate(2025, 3, 4), QDate(2025, 3, 4), 1, true);
        revoked.reason = u"=HYPERLINK(\"http://x.invalid\",\"点我\")"_s;
        revoked.editedBy = u"admin"_s;
        revoked.editedAt = test::localMoment(2025, 3, 5, 8, 1, 59);
        revoked.createdAt = test::localMoment(2025, 3, 4, 8, 0);
        LeaveRecord memberAnnual = leave(u"4"_s, u" E002"_s, u"年假"_s, QDate(2024, 12, 30),
                                         QDate(2025, 1, 3), 5); // starts outside 2025
        memberAnnual.employeeName = u"李四"_s;
        input.results = {
            leave(u"1"_s, u"E001"_s, u"年假"_s, QDate(2025, 3, 3), QDate(2025, 3, 3), 1),
            leave(u"2"_s, u"X9"_s, u"病假"_s, QDate(2025, 2, 3), QDate(2025, 2, 4), 2),
            revoked,
            memberAnnual,
            leave(u"5"_s, u"E001"_s, u"年假"_s, QDate(2024, 12, 30), QDate(2025, 1, 2), 2), // working days 2
        };
        QueryWorkbookSummary summary;
        summary.employee = input.employees.first();
        summary.annual.quota = 5;
        summary.annual.used = 1.5;
        summary.annual.remaining = 3.5;
        summary.leaveStats.add(u"年假"_s, 1.5);
        summary.leaveStats.add(u"事假"_s, -1);
        summary.leaveStats.add(u"补休"_s, 0.5);
        input.summary = summary;
        input.conditions.employeeIdText = u"E001"_s;

        const test::WorkbookSheet sheet = writeSheet(input);
        const Rows& rows = sheet.rows;
        // Each column fits its widest text: the labels, the time stamp, the reason, the edit time.
        QCOMPARE(int(sheet.widths.value(0)), 14);
        QCOMPARE(int(sheet.widths.value(1)), 21);
        QCOMPARE(int(sheet.widths.value(13)), 39);
        QCOMPARE(int(sheet.widths.value(16)), 18);
        const qsizetype summaryAt = rows.indexOf(QStringList{u"查询对象汇总信息"_s});
        QCOMPARE(summaryAt, 6);
        QCOMPARE(rows.mid(summaryAt + 1, 11), (Rows{{u"员工ID"_s, u"E001"_s},
                                                    {u"姓名"_s, u"张三"_s},
                                                    {u"部门"_s, u"办公室"_s},
                                                    {u"职务"_s, u"科员"_s},
                                                    {u"工龄"_s, u"12"_s},
                                                    {u"可休年假天数"_s, u"5.0"_s},
                                                    {u"已休年假天数"_s, u"1.5"_s},
                                                    {u"剩余年假天数"_s, u"3.5"_s},
                                                    {u"已休事假天数"_s, u"-1.0"_s},
                                                    {u"已休补休天数"_s, u"0.5"_s},
                                                    {}}));

        const qsizetype statisticsAt = rows.indexOf(QStringList{u"员工统计信息"_s});
        QCOMPARE(statisticsAt, summaryAt + 12);
        // E001: its own 年假 1 plus the working days 1 and 2 January of the cross-year one
        // (quota at today: 10); the revoked 事假 lowers the totals. The member's cross-year
        // 年假 starts outside the selected year: no used annual leave (the card counts it).
        // X9 has no employee: quota 15.
        QCOMPARE(rows.mid(statisticsAt + 1, 5),
                 (Rows{{u"员工ID"_s, u"姓名"_s, u"部门"_s, u"今年可休年假"_s, u"已休年假"_s, u"剩余年假"_s,
                        u"总请休假"_s, u"年假"_s, u"事假"_s, u"病假"_s},
                       {u" E002"_s, u"李四"_s, u"办公室"_s, u"15"_s, u"0.0"_s, u"15.0"_s, u"5.0"_s, u"5.0"_s,
                        u"0.0"_s, u"0.0"_s},
                       {u"E001"_s, u"姓名E001"_s, u"办公室"_s, u"10"_s, u"3.0"_s, u"7.0"_s, u"2.0"_s,
                        u"3.0"_s, u"-1.0"_s, u"0.0"_s},
                       {u"X9"_s, u"姓名X9"_s, u"办公室"_s, u"15"_s, u"0.0"_s, u"15.0"_s, u"2.0"_s, u"0.0"_s,
                        u"0.0"_s, u"2.0"_s},
                       {}}));

        const qsizetype detailsAt = statisticsAt + 6;
        QCOMPARE(rows.at(detailsAt),
                 (QStringList{u"员工ID"_s, u"姓名"_s, u"部门"_s, u"请休假类型"_s, u"开始日期"_s,
                              u"开始时段"_s, u"结束日期"_s, u"结束时段"_s, u"请假天数"_s, u"性别"_s,
                              u"职务"_s, u"身份"_s, u"政治面貌"_s, u"请假说明"_s, u"是否撤销"_s, u"记录人"_s,
                              u"登记/修改时间"_s, u"备注"_s}));
        // By id, then start date; days as stored, revoked ones positive; no employee: empty cells.
        const Rows details = rows.mid(detailsAt + 1);
        QCOMPARE(details.size(), 5);
        QStringList order;
        for (const QStringList& row : details)
            order.append(row.at(0) + u"@"_s + row.at(4));
        QCOMPARE(order, (QStringList{u" E002@2024-12-30"_s, u"E001@2024-12-30"_s, u"E001@2025-03-03"_s,
                                     u"E001@2025-03-04"_s, u"X9@2025-02-03"_s}));
        QCOMPARE(details.at(2),
                 (QStringList{u"E001"_s, u"姓名E001"_s, u"办公室"_s, u"年假"_s, u"2025-03-03"_s, u"全天"_s,
                              u"2025-03-03"_s, u"全天"_s, u"1.0"_s, u"女"_s, u"科员"_s, u"员工"_s, u"群众"_s,
                              u""_s, u"否"_s, u""_s, u""_s, u"备注E001"_s}));
        QCOMPARE(details.at(3).mid(8), (QStringList{u"1.0"_s, u"女"_s, u"科员"_s, u"员工"_s, u"群众"_s,
                                                    u"=HYPERLINK(\"http://x.invalid\",\"点我\")"_s, u"是"_s,
                                                    u"admin"_s, u"2025-03-05 08:01"_s, u"备注E001"_s}));
        QCOMPARE(details.at(4).mid(8), (QStringList{u"2.0"_s, u""_s, u""_s, u""_s, u""_s, u""_s, u"否"_s}));
    }

    void refusedReasonNamesItsRecord()
    {
        QueryWorkbookInput input = baseInput();
        LeaveRecord longReason =
            leave(u"77"_s, u"E001"_s, u"事假"_s, QDate(2025, 3, 3), QDate(2025, 3, 3), 1);
        longReason.employeeName = u"张三"_s;
        longReason.reason = QString(32768, u'长');
        input.results = {longReason};
        XlsxWorkbook book;
        try {
            writeQueryWorkbook(input, book);
            QFAIL("the long reason was written");
        } catch (const WorkbookError& error) {
            QVERIFY2(error.message().startsWith(u"请假记录（ID 77，E001 张三，2025-03-03）无法写入，"_s),
                     qPrintable(error.message()));
        }
    }

    void fileNameHasAFourDigitYear()
    {
        QCOMPARE(queryWorkbookFileName(test::localMoment(2025, 1, 2, 3, 4, 5)),
                 u"请休假数据查询结果_20250102_030405.xlsx"_s);
    }
};

QTEST_GUILESS_MAIN(TestQueryWorkbookRules)
#include "test_query_workbook_rules.moc"
