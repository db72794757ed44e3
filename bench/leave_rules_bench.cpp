// Leave rules over the synthetic workplace: 5,000 employees, 200,000 leave records over ten
// years, a holiday calendar of ten years of holidays and adjusted working days.

#include "bench.h"
#include "workplace.h"

#include "core/json.h"
#include "core/moment.h"
#include "services/database_service.h"
#include "services/leave_calculation_service.h"
#include "services/storage_service.h"

#include <QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

namespace {

using corvane::Json;
using corvane::Moment;

// Stands before kLastYear, which is computed from its date: objects in one file are initialised in
// the order of their definitions.
const corvane::bench::WorkplaceShape kShape{5000, 200000};
// The ten calendar years that end with the workplace's own year.
const int kLastYear = kShape.today.year();

// The recount's choice: holidays counted for home leave and maternity leave only.
LeaveDaysRequest requestOf(const LeaveRecord& record)
{
    const bool includeHolidays =
        record.leaveType == QStringLiteral("探亲假") || record.leaveType == QStringLiteral("产假");
    return {record.startDate, record.startPeriod, record.endDate, record.endPeriod, includeHolidays};
}

// Measures the counting rules without any storage. Records and holidays are generated before the
// timer starts, the calendar is timed on its own, and the same calendar then serves three rounds
// over all the records.
int countsSection(const QStringList&)
{
    const QList<LeaveRecord> records = corvane::bench::generateWorkplace(kShape).leaveRecords;
    const Json holidays = corvane::bench::holidayCalendar(kLastYear);
    QElapsedTimer timer;
    timer.start();
    // Takes the same holidays and the same extra working half-day, Saturday morning, that
    // storedCountSection saves in its database.
    const LeaveCalendar calendar(holidays, QStringList{QStringLiteral("周六-上午")});
    corvane::bench::report(QStringLiteral("calendar of %1 holiday records built").arg(holidays.size()),
                           double(timer.nsecsElapsed()) / 1e6, QStringLiteral("ms"));
    double best = 0;
    double total = 0;
    for (int round = 0; round < 3; ++round) {
        timer.restart();
        // Reset in each round, so that the total reported is the sum of one round and not of
        // three.
        total = 0;
        for (const LeaveRecord& record : records)
            total += LeaveCalculationService::calculateLeaveDays(calendar, requestOf(record));
        // A rate, so the largest is the best: 200,000 records in 0.4 s are 500,000 counts a
        // second, which just meets the target.
        best = std::max(best, double(records.size()) / (double(timer.nsecsElapsed()) / 1e9));
    }
    corvane::bench::report(QStringLiteral("counts of %1 leave records, calendar built once (%2 days in all)")
                               .arg(records.size())
                               .arg(total),
                           best, QStringLiteral("counts/s"), QStringLiteral(">= 500000"));
    return best >= 500000 ? 0 : 1;
}

// One count as the registration form makes it: both lists read from a database of its own.
int storedCountSection(const QStringList&)
{
    QTemporaryDir root;
    const QString work = root.filePath(QStringLiteral("work"));
    const QString documents = root.filePath(QStringLiteral("documents"));
    QDir().mkpath(work);
    QDir().mkpath(documents);
    // Starts from the system's environment and turns both directories to the temporary folder. The
    // functions hold their own copies of the paths, since the database service may call them
    // later.
    DatabaseEnvironment environment = DatabaseEnvironment::system();
    environment.workingDirectory = [work] { return work; };
    environment.documentsDirectory = [documents] { return documents; };
    // The database is moved before anything is saved, so that the holidays and working days below
    // go into the temporary one.
    benchDatabase().reopenWith(environment);
    benchStorage().openPreferences(root.filePath(QStringLiteral("preferences.ini")));
    QCoro::waitFor(benchStorage().saveHolidayRecords(corvane::bench::holidayCalendar(kLastYear)));
    QCoro::waitFor(benchStorage().saveCustomWorkDays({QStringLiteral("周六-上午")}));

    // 90 calendar days with both ends counted: 29 in September, 31 in October and 30 in November.
    // The last field, false, leaves holidays out of the count.
    const LeaveDaysRequest leave{Moment::fromDate(QDate(2024, 9, 2)), QStringLiteral("上午"),
                                 Moment::fromDate(QDate(2024, 11, 30)), QStringLiteral("下午"), false};
    constexpr int kCounts = 200;
    // Runs before the timer starts, so that the cost of opening is not spread over the 200 counts;
    // its result is overwritten by the loop.
    double days = QCoro::waitFor(
        LeaveCalculationService::calculateLeaveDays(benchStorage(), leave)); // opens the database
    QElapsedTimer timer;
    timer.start();
    for (int index = 0; index < kCounts; ++index)
        days = QCoro::waitFor(LeaveCalculationService::calculateLeaveDays(benchStorage(), leave));
    // A mean, unlike the best of three in the other sections: the limit of 2 ms is met when the
    // whole loop takes less than 400 ms.
    const double each = double(timer.nsecsElapsed()) / 1e6 / kCounts;
    corvane::bench::report(QStringLiteral("one 90-day count through the stores (%1 days)").arg(days), each,
                           QStringLiteral("ms"), QStringLiteral("< 2 ms"));
    // The preferences and the database let go of the temporary folder here, before it is deleted
    // on return, and the shared database service goes back to the system's environment.
    benchStorage().closePreferences();
    benchDatabase().reopenWith(DatabaseEnvironment::system());
    return each < 2 ? 0 : 1;
}

// Times the grouping and the per-employee sums together, as one pass over the whole staff, and
// keeps the fastest of three rounds.
int statisticsSection(const QStringList&)
{
    const corvane::bench::Workplace place = corvane::bench::generateWorkplace(kShape);
    const int year = kLastYear - 1; // the last whole year of records
    // Larger than any real time, so the first round replaces it.
    double best = 1e300;
    double check = 0;
    for (int round = 0; round < 3; ++round) {
        QElapsedTimer timer;
        timer.start();
        // The records are grouped once per round. Scanning the full list for each employee instead
        // would mean 5,000 * 200,000 = 1,000,000,000 visits.
        const auto byEmployee = leave_statistics::recordsByEmployee(place.leaveRecords, year);
        check = 0;
        for (const Employee& employee : place.employees) {
            const QList<LeaveRecord> own = byEmployee.value(employee.id);
            const AnnualLeaveStats annual = leave_statistics::employeeAnnualLeaveStats(own, employee, year);
            const LeaveTypeTotals totals = leave_statistics::employeeLeaveTypeTotals(own, employee.id, year);
            // The sum makes use of both results, so that neither calculation can be dropped as
            // unused. It starts from 0 in each round and is printed with the time.
            check += annual.remaining + double(totals.size());
        }
        best = std::min(best, double(timer.nsecsElapsed()) / 1e6);
    }
    corvane::bench::report(
        QStringLiteral("annual statistics of %1 employees from %2 records in memory (check %3)")
            .arg(place.employees.size())
            .arg(place.leaveRecords.size())
            .arg(check),
        best, QStringLiteral("ms"), QStringLiteral("< 200 ms"));
    return best < 200 ? 0 : 1;
}

} // namespace

CORVANE_BENCH("leave-counts", "recount of 200,000 leave records over a calendar built once", countsSection);
CORVANE_BENCH("leave-count-stored", "one 90-day leave counted through the stores, lists read at each count",
              storedCountSection);
CORVANE_BENCH("leave-statistics", "annual leave statistics of 5,000 employees from records in memory",
              statisticsSection);
