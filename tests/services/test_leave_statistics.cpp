/*
 * Checks the yearly leave figures worked out from plain lists, without a database: totals per
 * leave type, annual leave quota with used and remaining days, and records grouped by employee.
 * The tests build records and employees by hand and pass them straight to the functions. Three
 * rules run through them: a record belongs to the year of its start date, a revocation subtracts
 * its days, and employee ids are compared with regard to case.
 */
#include "core/errors.h"
#include "core/moment.h"
#include "core/record_fixtures.h"
#include "services/leave_statistics.h"

#include <QTest>

using namespace leave_statistics;

namespace {

using corvane::test::oneDayLeave;

// Fills in just the id and the two values the quota depends on; the other fields keep their
// defaults.
Employee employee(const QString& id, const QString& joinDate, int interruptionMonths)
{
    Employee person;
    person.id = id;
    person.joinDate = corvane::readIsoMoment(joinDate);
    person.workInterruptionMonths = interruptionMonths;
    return person;
}

// Reduces records to their ids in list order, so that a comparison checks both the choice and the
// order.
QStringList ids(const QList<LeaveRecord>& records)
{
    QStringList list;
    for (const LeaveRecord& record : records)
        list << record.id;
    return list;
}

const QString annual = QStringLiteral("年假");
const QString sick = QStringLiteral("病假");

} // namespace

class TestLeaveStatistics : public QObject {
    Q_OBJECT

private slots:
    void leaveTypeTotalsOfTheYear();
    void annualLeave_data();
    void annualLeave();
    void annualLeaveRecordsCounted();
    void unknownEmployee();
    void recordsGroupedByIdAndYear();
};

void TestLeaveStatistics::leaveTypeTotalsOfTheYear()
{
    // Record 1 starts on 30 December 2025 and counts with all 5 days in 2025, although it runs
    // into January; record 4 starts in 2024 and is left out whole, for the same reason.
    const QList<LeaveRecord> records{
        oneDayLeave(QStringLiteral("1"), QStringLiteral("E1"), QStringLiteral("事假"),
                    QStringLiteral("2025-12-30"), 5), // runs into January
        oneDayLeave(QStringLiteral("2"), QStringLiteral("E1"), sick, QStringLiteral("2025-02-03"), 1.5),
        oneDayLeave(QStringLiteral("3"), QStringLiteral("E1"), sick, QStringLiteral("2025-02-10"), 1.5, true),
        oneDayLeave(QStringLiteral("4"), QStringLiteral("E1"), annual, QStringLiteral("2024-12-30"),
                    3), // year before
        oneDayLeave(QStringLiteral("5"), QStringLiteral("e1"), annual, QStringLiteral("2025-05-05"),
                    1), // another id
        oneDayLeave(QStringLiteral("6"), QStringLiteral("E1"), annual, QStringLiteral("2025-05-06"), 2),
    };
    const LeaveTypeTotals totals = employeeLeaveTypeTotals(records, QStringLiteral("E1"), 2025);
    // The types stand in the order in which they first turn up among the counted records, not in
    // sorted order.
    QCOMPARE(totals.keys(), (QStringList{QStringLiteral("事假"), sick, annual}));
    QCOMPARE(totals.value(QStringLiteral("事假")), 5.0);
    // 1.5 days taken and 1.5 revoked cancel out, but the type keeps its entry with 0.
    QCOMPARE(totals.value(sick), 0.0);
    QCOMPARE(totals.value(annual), 2.0);
}

void TestLeaveStatistics::annualLeave_data()
{
    QTest::addColumn<QString>("joinDate");
    QTest::addColumn<int>("interruptionMonths");
    QTest::addColumn<QList<double>>("days"); // negative: a revocation of that many days
    QTest::addColumn<double>("quota");
    QTest::addColumn<double>("used");
    QTest::addColumn<double>("remaining");
    // From 2006-01-01 to 31 December 2025 are 239 full months; less the 12 months of interruption
    // 227 remain, which is 18 full years and a quota of 10.
    QTest::addRow("interruption lowers the years")
        << QStringLiteral("2006-01-01") << 12 << QList<double>{} << 10.0 << 0.0 << 10.0;
    // Years are measured at 31 December of the year asked for: here exactly ten are complete, in
    // the next row only nine, and the quota falls from 10 to 5.
    QTest::addRow("ten years reached on 31 December")
        << QStringLiteral("2015-12-31") << 0 << QList<double>{} << 10.0 << 0.0 << 10.0;
    QTest::addRow("ten years reached a day later")
        << QStringLiteral("2016-01-01") << 0 << QList<double>{} << 5.0 << 0.0 << 5.0;
    // 2 + 1.5 - 1 = 2.5 used, which leaves 5 - 2.5 = 2.5.
    QTest::addRow("signed sum of the year")
        << QStringLiteral("2020-01-01") << 0 << QList<double>{2, 1.5, -1} << 5.0 << 2.5 << 2.5;
    // Joined in June 2025, so no full year is complete and the quota is 0. 0 - 2.5 is raised to 0,
    // while used still shows 2.5.
    QTest::addRow("remaining never negative")
        << QStringLiteral("2025-06-01") << 0 << QList<double>{2, 1.5, -1} << 0.0 << 2.5 << 0.0;
    // 1 - 2 - 1 = -2. Used is not cut off at zero, so remaining becomes 5 + 2 = 7 and exceeds the
    // quota.
    QTest::addRow("negative used raises remaining")
        << QStringLiteral("2020-01-01") << 0 << QList<double>{1, -2, -1} << 5.0 << -2.0 << 7.0;
}

void TestLeaveStatistics::annualLeave()
{
    QFETCH(QString, joinDate);
    QFETCH(int, interruptionMonths);
    QFETCH(QList<double>, days);
    QFETCH(double, quota);
    QFETCH(double, used);
    QFETCH(double, remaining);
    QList<LeaveRecord> records;
    // The sign is turned into the revoked flag, because the record itself carries a positive
    // number of days. The list size at that moment serves as the id: 0, 1, 2.
    for (double value : days)
        records << oneDayLeave(QString::number(records.size()), QStringLiteral("E1"), annual,
                               QStringLiteral("2025-04-01"), qAbs(value), value < 0);
    const AnnualLeaveStats stats =
        employeeAnnualLeaveStats(records, employee(QStringLiteral("E1"), joinDate, interruptionMonths), 2025);
    QCOMPARE(stats.quota, quota);
    QCOMPARE(stats.used, used);
    QCOMPARE(stats.remaining, remaining);
}

void TestLeaveStatistics::annualLeaveRecordsCounted()
{
    const QList<LeaveRecord> records{
        oneDayLeave(QStringLiteral("1"), QStringLiteral("E1"), annual, QStringLiteral("2025-09-01"), 1, true),
        oneDayLeave(QStringLiteral("2"), QStringLiteral("E1"), sick, QStringLiteral("2025-08-01"), 1),
        oneDayLeave(QStringLiteral("3"), QStringLiteral("E1"), annual, QStringLiteral("2024-08-01"), 1),
        oneDayLeave(QStringLiteral("4"), QStringLiteral("E2"), annual, QStringLiteral("2025-08-01"), 1),
        oneDayLeave(QStringLiteral("5"), QStringLiteral("E1"), annual, QStringLiteral("2025-01-02"), 2),
    };
    // E2 comes first and has twenty more years, so a quota of 5 shows that the employee was picked
    // by id and not by position.
    const QList<Employee> staff{employee(QStringLiteral("E2"), QStringLiteral("2000-01-01"), 0),
                                employee(QStringLiteral("E1"), QStringLiteral("2020-01-01"), 0)};
    const AnnualLeaveStats stats = employeeAnnualLeaveStats(records, staff, QStringLiteral("E1"), 2025);
    // The stored order is kept: the record of September stands before the one of January. The
    // revocation is listed as well and lowers used to 2 - 1 = 1.
    QCOMPARE(ids(stats.records), (QStringList{QStringLiteral("1"), QStringLiteral("5")}));
    QCOMPARE(stats.used, 1.0);
    QCOMPARE(stats.quota, 5.0);
}

void TestLeaveStatistics::unknownEmployee()
{
    const QList<Employee> staff{employee(QStringLiteral("E1"), QStringLiteral("2020-01-01"), 0)};
    QString raised;
    try {
        // The list holds E1 and the call asks for e1: ids that differ in case are different
        // employees, and an unknown one raises an error instead of giving zeros.
        employeeAnnualLeaveStats({}, staff, QStringLiteral("e1"), 2025);
    } catch (const corvane::Error& error) {
        raised = error.message();
    }
    QCOMPARE(raised, QStringLiteral("员工不存在"));
}

void TestLeaveStatistics::recordsGroupedByIdAndYear()
{
    const auto groups = recordsByEmployee(
        {
            oneDayLeave(QStringLiteral("1"), QStringLiteral("E1"), sick, QStringLiteral("2025-03-03"), 1),
            oneDayLeave(QStringLiteral("2"), QStringLiteral("e1"), sick, QStringLiteral("2025-03-04"), 1),
            oneDayLeave(QStringLiteral("4"), QStringLiteral("E1"), sick, QStringLiteral("2024-12-31"), 1),
            oneDayLeave(QStringLiteral("3"), QStringLiteral("E1"), sick, QStringLiteral("2025-03-05"), 1),
        },
        2025);
    // Record 4 starts on the last day of 2024 and falls out; the others keep the order of the
    // list, and e1 forms a group of its own.
    QCOMPARE(ids(groups.value(QStringLiteral("E1"))),
             (QStringList{QStringLiteral("1"), QStringLiteral("3")}));
    QCOMPARE(ids(groups.value(QStringLiteral("e1"))), QStringList{QStringLiteral("2")});
}

QTEST_GUILESS_MAIN(TestLeaveStatistics)
#include "test_leave_statistics.moc"
