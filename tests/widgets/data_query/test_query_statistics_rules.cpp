// The query tab's statistics without a widget: grouping and totals, the parental and
// compensatory amounts, namesakes and the card lines.

#include "core/record_fixtures.h"
#include "widgets/data_query/query_statistics_rules.h"

#include <QTest>

using namespace Qt::StringLiterals;

#include <memory>

using namespace data_query;

Q_DECLARE_METATYPE(LeaveRecord)

namespace {

LeaveRecord leave(const QString& id, const QString& employeeId, const QString& name, QDate start, QDate end,
                  double days, const QString& type = QStringLiteral("事假"), bool revoked = false)
{
    LeaveRecord record = corvane::test::leaveBetween(id, employeeId, name, start, end, days, type);
    record.isRevoked = revoked;
    return record;
}

OvertimeRecord overtime(const QString& id, const QString& name, const QString& start, const QString& end,
                        double days)
{
    OvertimeRecord::Fields fields;
    fields.id = QStringLiteral("o");
    fields.employeeId = id;
    fields.employeeName = name;
    fields.startDateTime = start;
    fields.endDateTime = end;
    fields.compensatoryDays = days;
    return OvertimeRecord::make(fields);
}

ParentalLeaveInfo entitlement(const QString& id, const QString& name, const QString& start,
                              const QString& end, const corvane::Json& quota, bool active = true)
{
    corvane::Json info = corvane::Json::object();
    info["employeeId"] = id.toStdString();
    info["employeeName"] = name.toStdString();
    info["startDate"] = start.toStdString();
    info["endDate"] = end.toStdString();
    info["quota"] = quota;
    info["active"] = active;
    return ParentalLeaveInfo(info);
}

StatisticsInput inputOver(QList<Employee> employees, QList<LeaveRecord> records, QDate today)
{
    StatisticsInput input;
    input.data = std::make_shared<const QueryData>(std::move(employees), records);
    for (int at = 0; at < records.size(); ++at)
        input.results.push_back(at);
    input.today = today;
    input.selectedYears = {today.year()};
    return input;
}

} // namespace

class TestQueryStatisticsRules final : public QObject {
    Q_OBJECT

private slots:
    void groupsAndTotals()
    {
        Employee known;
        known.id = QStringLiteral("E1");
        known.annualLeaveQuota = 5;
        StatisticsInput input = inputOver(
            {known},
            {leave(u"1"_s, u"E1"_s, u"甲"_s, {2025, 2, 3}, {2025, 2, 4}, 2, QStringLiteral("年假")),
             leave(u"2"_s, u"e1"_s, u"甲"_s, {2025, 2, 5}, {2025, 2, 5}, 1),
             leave(u"3"_s, u"E1"_s, u"甲"_s, {2025, 3, 3}, {2025, 3, 5}, 3, QStringLiteral("年假")),
             leave(u"4"_s, u"E1"_s, u"甲"_s, {2025, 3, 6}, {2025, 3, 6}, 1, QStringLiteral("病假"), true)},
            {2025, 6, 1});
        input.yearFilterEnabled = false;
        const QList<EmployeeStatistics> stats = computeEmployeeStatistics(input);
        QCOMPARE(stats.size(), 2); // ids differing only in case are separate cards
        QCOMPARE(stats[0].employeeId, QStringLiteral("E1"));
        QCOMPARE(stats[0].annualQuota, 5);
        QCOMPARE(stats[0].currentYearUsed, 5.0);
        QCOMPARE(stats[0].totalQueryDays, 4.0);
        QCOMPARE(stats[0].leaveTypeStats.keys(), (QStringList{u"年假"_s, u"病假"_s}));
        QCOMPARE(stats[0].leaveTypeStats.value(QStringLiteral("病假")), -1.0);
        QVERIFY(!stats[0].hasAnnualLeft()); // used equals the quota: red
        QCOMPARE(stats[1].annualQuota, 15); // matches a loaded employee only without regard to case
        QVERIFY(stats[1].hasAnnualLeft());
    }

    // One entry per exact id in the order of its first result (not of the stored records),
    // the ids of loaded employees and the others mixed; an id loaded twice takes its first
    // employee's quota.
    void entriesInTheOrderOfTheirFirstResult()
    {
        Employee second;
        second.id = u"E2"_s;
        second.annualLeaveQuota = 7;
        Employee first;
        first.id = u"E1"_s;
        first.annualLeaveQuota = 5;
        Employee again = first;
        again.annualLeaveQuota = 20;
        StatisticsInput input = inputOver({second, first, again},
                                          {leave(u"1"_s, u"E1"_s, u"甲"_s, {2025, 2, 3}, {2025, 2, 3}, 1),
                                           leave(u"2"_s, u"X9"_s, u"丙"_s, {2025, 2, 4}, {2025, 2, 4}, 1),
                                           leave(u"3"_s, u"E2"_s, u"乙"_s, {2025, 2, 5}, {2025, 2, 5}, 1),
                                           leave(u"4"_s, u"E1"_s, u"甲"_s, {2025, 2, 6}, {2025, 2, 7}, 2),
                                           leave(u"5"_s, u"X9"_s, u"丙"_s, {2025, 2, 10}, {2025, 2, 12}, 3)},
                                          {2025, 6, 1});
        input.results = {4, 2, 3, 1, 0};
        const QList<EmployeeStatistics> stats = computeEmployeeStatistics(input);
        QStringList ids;
        QList<double> totals;
        QList<int> quotas;
        for (const EmployeeStatistics& entry : stats) {
            ids.append(entry.employeeId);
            totals.append(entry.totalQueryDays);
            quotas.append(entry.annualQuota);
        }
        QCOMPARE(ids, (QStringList{u"X9"_s, u"E2"_s, u"E1"_s}));
        QCOMPARE(totals, (QList<double>{4, 1, 3}));
        QCOMPARE(quotas, (QList<int>{15, 7, 5}));
    }

    void namesakesKeepTheirOwn()
    {
        // Two employees named 张伟 and one 李四.
        StatisticsInput input = inputOver(
            {},
            {leave(u"1"_s, u"A1"_s, u"张伟"_s, {2025, 4, 1}, {2025, 4, 1}, 1),
             leave(u"2"_s, u"B2"_s, u"张伟"_s, {2025, 4, 2}, {2025, 4, 2}, 1, QStringLiteral("育儿假")),
             leave(u"3"_s, u"L3"_s, u"李四"_s, {2025, 4, 3}, {2025, 4, 3}, 1)},
            {2025, 6, 1});
        input.overtime =
            std::make_shared<const compensatory_balance::OvertimeOwnerIndex>(QList<OvertimeRecord>{
                overtime(u"A1"_s, u"张伟"_s, u"2025-01-04 08:00"_s, u"2025-01-04 17:00"_s, 1),
                overtime(u"B2"_s, u"张伟"_s, u"2024-01-06T08:00"_s, u"2024-01-06T17:00"_s, 2),
                overtime(u"B2"_s, u"张伟"_s, u"2023-12-30T08:00"_s, u"2023-12-31T17:00"_s,
                         4),                                                   // before the window
                overtime(u""_s, u"张伟"_s, u"2025-05-01T08:00"_s, u""_s, 0.5), // no end, no id
                overtime(u"L3"_s, u"李四"_s, u"2025-05-01"_s, u"2025-05-01"_s, 0)});
        input.compensatoryRecords = {
            leave(u"c1"_s, u"A1"_s, u"张伟"_s, {2025, 2, 3}, {2025, 2, 3}, 1, QStringLiteral("补休")),
            leave(u"c2"_s, u"b2"_s, u"张伟"_s, {2024, 3, 4}, {2024, 3, 5}, 2, QStringLiteral("补休")),
            leave(u"c3"_s, u""_s, u"张伟"_s, {2025, 3, 4}, {2025, 3, 4}, 0.5, QStringLiteral("补休"))};
        input.parentalLeaveInfos = {
            entitlement(u"B2"_s, u"张伟"_s, u"2022-03-01"_s, u""_s, 10),
            entitlement(u""_s, u"李四"_s, u"2024-02-29"_s, u""_s, corvane::Json(" 5.5 ")),
            entitlement(u"L3"_s, u"李四"_s, u"2020-01-01"_s, u"2030-01-01"_s, 99,
                        false), // inactive: never used
        };
        const QList<EmployeeStatistics> stats = computeEmployeeStatistics(input);
        QCOMPARE(stats.size(), 3);
        const EmployeeStatistics& a = stats[0];
        const EmployeeStatistics& b = stats[1];
        const EmployeeStatistics& l = stats[2];
        QCOMPARE(a.compQuota, 1.5);
        QCOMPARE(a.compUsed, 1.5);
        QCOMPARE(b.compQuota, 2.5);
        QCOMPARE(b.compUsed, 2.5);
        QVERIFY(a.hasOvertime && b.hasOvertime && l.hasOvertime); // 李四's entry earns 0 days
        QCOMPARE(l.compRemaining(), 0.0);
        QVERIFY(!a.parentalEligible); // the namesake's entitlement carries an id
        QCOMPARE(a.parentalQuota, 0.0);
        // Started 1 March 2022 without an end: runs to 28 February 2025, which touches 2025.
        QVERIFY(b.parentalEligible);
        QCOMPARE(b.parentalQuota, 10.0);
        QCOMPARE(b.parentalUsed, 1.0);
        QVERIFY(l.parentalEligible); // found by name: the entry has no id
        QCOMPARE(l.parentalQuota, 5.5);
    }

    void parentalWindowEnds_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QDate>("today");
        QTest::addColumn<bool>("eligible");
        QTest::addRow("1 March runs into February three years on")
            << u"2022-03-01"_s << QDate(2025, 6, 1) << true;
        QTest::addRow("and not into the next year") << u"2022-03-01"_s << QDate(2026, 1, 1) << false;
        QTest::addRow("29 February ends on 28 February") << u"2024-02-29"_s << QDate(2027, 1, 1) << true;
        QTest::addRow("unreadable start") << u"2024/02/29"_s << QDate(2025, 1, 1) << false;
    }
    void parentalWindowEnds()
    {
        QFETCH(QString, start);
        QFETCH(QDate, today);
        QFETCH(bool, eligible);
        StatisticsInput input =
            inputOver({}, {leave(u"1"_s, u"A1"_s, u"甲"_s, {2025, 4, 1}, {2025, 4, 1}, 1)}, today);
        input.yearFilterEnabled = false;
        input.parentalLeaveInfos = {entitlement(u"a1"_s, u"甲"_s, start, u""_s, 5)};
        QCOMPARE(computeEmployeeStatistics(input).at(0).parentalEligible, eligible);
    }

    void cardLines()
    {
        EmployeeStatistics s;
        s.employeeId = QStringLiteral("E1");
        s.name = QStringLiteral("甲");
        s.department = QStringLiteral("办公室");
        s.annualQuota = 5;
        s.currentYearUsed = 2;
        s.totalQueryDays = 3.25;
        s.leaveTypeStats.add(QStringLiteral("年假"), 2);
        s.parentalEligible = true;
        s.parentalQuota = 5;
        s.hasOvertime = true;
        s.compQuota = 1;
        s.compUsed = 2.5;
        QStringList texts;
        for (const CardLine& line : data_query::cardLines(s))
            texts << line.text;
        QCOMPARE(texts, (QStringList{u"甲"_s, u"员工ID: E1"_s, u"部门: 办公室"_s, u"今年可休年假: 5天"_s,
                                     u"已休年假: 2.0天"_s, u"剩余年假: 3.0天"_s, u"剩余可补休天数: -1.5天"_s,
                                     u"本周期可休育儿假: 5天"_s, u"已休育儿假: 0.0天"_s,
                                     u"剩余育儿假: 5.0天"_s, u"总请休假: 3.3天"_s, u"年假: 2.0天"_s}));
        s.parentalQuota = 5.5;
        QCOMPARE(data_query::cardLines(s).at(7).text, QStringLiteral("本周期可休育儿假: 5.5天"));
    }

    void grid()
    {
        QCOMPARE(cardColumns(100), 1);
        QCOMPARE(cardColumns(719), 3);
        QCOMPARE(cardColumns(5000), 8);
        QCOMPARE(cardAspectRatio(3), 1.0);
        QCOMPARE(cardAspectRatio(5), 0.9);
        QCOMPARE(cardAspectRatio(6), 0.8);
    }
};

QTEST_GUILESS_MAIN(TestQueryStatisticsRules)
#include "test_query_statistics_rules.moc"
