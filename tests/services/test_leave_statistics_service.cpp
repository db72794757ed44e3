// The statistics through the stores: records and employees as stored.

#include "core/errors.h"
#include "core/fixture.h"
#include "core/moment.h"
#include "core/record_fixtures.h"
#include "core/wait.h"
#include "services/leave_calculation_service.h"
#include "services/storage_service.h"

#include <QTest>

#include <memory>

namespace {

// Builds a one-day record without an id, carrying the name of the employee that init() stores.
LeaveRecord leave(const QString& employeeId, const QString& type, const QString& start, double days,
                  bool revoked)
{
    LeaveRecord record = corvane::test::oneDayLeave({}, employeeId, type, start, days, revoked);
    record.employeeName = QStringLiteral("张三");
    return record;
}

const QString annual = QStringLiteral("年假");
const QString sick = QStringLiteral("病假");

} // namespace

// Each test saves its own records for the one employee that init() puts into the database, then
// asks the service for the figures and waits for the answer.
class TestLeaveStatisticsService : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void annualLeaveOfStoredEmployee();
    void unknownEmployeeFails();
    void leaveTypesOfTheCurrentYear();

private:
    void store(const LeaveRecord& record)
    {
        corvane::test::waitFor(corvane::test::storage().addLeaveRecord(record));
    }
    std::unique_ptr<corvane::test::Fixture> _fixture;
};

// The fixture has to exist first, since both the preferences path and the database come from it.
void TestLeaveStatisticsService::init()
{
    _fixture = std::make_unique<corvane::test::Fixture>();
    corvane::test::storage().openPreferences(_fixture->preferencesPath());
    Employee employee;
    employee.id = QStringLiteral("E1");
    employee.name = QStringLiteral("张三");
    // Joining on 2006-01-01 with 12 months of interruption gives a quota of 10 for 2025. The 15
    // stored below differs on purpose, so a quota taken from the field would show in the test.
    employee.joinDate = corvane::readIsoMoment(QStringLiteral("2006-01-01"));
    employee.workInterruptionMonths = 12;
    employee.annualLeaveQuota = 15; // stored, never read by the statistics
    corvane::test::waitFor(_fixture->database().insertEmployee(employee));
}

// The shared storage closes the preferences before the fixture that supplied their path is
// destroyed.
void TestLeaveStatisticsService::cleanup()
{
    corvane::test::storage().closePreferences();
    _fixture.reset();
}

void TestLeaveStatisticsService::annualLeaveOfStoredEmployee()
{
    // Three of the five records count for annual leave in 2025: 2 + 1.5 - 1 = 2.5. The fourth lies
    // in 2024 and the last is of another type.
    store(leave(QStringLiteral("E1"), annual, QStringLiteral("2025-03-03"), 2, false));
    store(leave(QStringLiteral("E1"), annual, QStringLiteral("2025-06-03"), 1.5, false));
    store(leave(QStringLiteral("E1"), annual, QStringLiteral("2025-06-03"), 1, true));
    store(leave(QStringLiteral("E1"), annual, QStringLiteral("2024-06-03"), 5, false));
    store(leave(QStringLiteral("E1"), sick, QStringLiteral("2025-06-04"), 3, false));
    const AnnualLeaveStats stats =
        corvane::test::waitFor(LeaveCalculationService::calculateEmployeeAnnualLeaveStats(
            corvane::test::storage().database(), QStringLiteral("E1"), 2025));
    QCOMPARE(stats.quota, 10.0); // 227 months at 31 December 2025: 18 years
    QCOMPARE(stats.used, 2.5);
    // The calculated quota less the days used: 10 - 2.5.
    QCOMPARE(stats.remaining, 7.5);
    // The revocation is among the records returned, not just subtracted from the sum.
    QCOMPARE(stats.records.size(), 3);
}

void TestLeaveStatisticsService::unknownEmployeeFails()
{
    QString raised;
    // Only E1 is in the database. The error raised inside the asynchronous call has to come out of
    // waitFor() with its message intact.
    try {
        corvane::test::waitFor(LeaveCalculationService::calculateEmployeeAnnualLeaveStats(
            corvane::test::storage().database(), QStringLiteral("E2"), 2025));
    } catch (const corvane::Error& error) {
        raised = error.message();
    }
    QCOMPARE(raised, QStringLiteral("员工不存在"));
}

void TestLeaveStatisticsService::leaveTypesOfTheCurrentYear()
{
    // The call below takes no year and uses the current one. The clock holds it at July 2025 and
    // must stay in scope until the totals are there; otherwise the result would depend on the day
    // the test runs.
    const corvane::test::TestClock clock(corvane::test::localMoment(2025, 7, 1, 9),
                                         &corvane::test::storage());
    store(leave(QStringLiteral("E1"), sick, QStringLiteral("2025-03-03"), 2, false));
    store(leave(QStringLiteral("E1"), sick, QStringLiteral("2025-03-10"), 2, true));
    store(leave(QStringLiteral("E1"), annual, QStringLiteral("2024-12-30"), 3, false));
    const LeaveTypeTotals totals =
        corvane::test::waitFor(LeaveCalculationService::calculateEmployeeLeaveStats(
            corvane::test::storage().database(), QStringLiteral("E1")));
    // The annual leave of December 2024 leaves no entry behind, not even one with 0.
    QCOMPARE(totals.keys(), QStringList{sick});
    // 2 days taken less 2 revoked: the type stays listed with a sum of 0.
    QCOMPARE(totals.value(sick), 0.0);
}

QTEST_GUILESS_MAIN(TestLeaveStatisticsService)
#include "test_leave_statistics_service.moc"
