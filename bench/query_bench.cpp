// The query tab's search and statistics over the synthetic workplace: 5,000 employees,
// 500,000 leave records over ten years, a ten-year holiday calendar. Medians of five.

#include "bench.h"
#include "workplace.h"

#include "widgets/data_query/query_search_rules.h"
#include "widgets/data_query/query_statistics_rules.h"

#include <QElapsedTimer>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace {

using namespace data_query;

const corvane::bench::WorkplaceShape kShape{5000, 500000};

double medianMs(const std::function<void()>& run)
{
    std::vector<double> times;
    for (int round = 0; round < 5; ++round) {
        QElapsedTimer timer;
        timer.start();
        run();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[2];
}

int searchSection(const QStringList&)
{
    const corvane::bench::Workplace place = corvane::bench::generateWorkplace(kShape);
    std::shared_ptr<const QueryData> data;
    corvane::bench::report(
        QStringLiteral("per-load look-ups of %1 records").arg(place.leaveRecords.size()),
        medianMs([&] { data = std::make_shared<const QueryData>(place.employees, place.leaveRecords); }),
        QStringLiteral("ms"));
    const QueryConditions defaults = QueryConditions::defaults(kShape.today.year());
    SearchOutcome found;
    corvane::bench::report(QStringLiteral("search, default conditions"),
                           medianMs([&] { found = performSearch(*data, defaults); }), QStringLiteral("ms"),
                           QStringLiteral("< 50 ms with the first rows painted"));
    corvane::bench::report(QStringLiteral("  results"), double(found.results.size()),
                           QStringLiteral("records"));
    QueryConditions all = defaults;
    all.yearFilterEnabled = false;
    SearchOutcome everything;
    corvane::bench::report(QStringLiteral("search, year filter off"),
                           medianMs([&] { everything = performSearch(*data, all); }), QStringLiteral("ms"),
                           QStringLiteral("< 50 ms with the first rows painted"));
    corvane::bench::report(QStringLiteral("  results"), double(everything.results.size()),
                           QStringLiteral("records"));
    QueryConditions filtered = defaults;
    filtered.employeeIdText = QStringLiteral("1");
    filtered.daysConditionText = QStringLiteral(">= 1");
    corvane::bench::report(QStringLiteral("search, id and days conditions"),
                           medianMs([&] { (void)performSearch(*data, filtered); }), QStringLiteral("ms"));
    // The first sort of a column builds its keys for the load; later ones reuse them.
    QElapsedTimer timer;
    timer.start();
    std::vector<int> sorted = everything.results;
    sortResults(*data, sorted, 1, true);
    corvane::bench::report(QStringLiteral("first sort by name of %1 results (keys built)").arg(sorted.size()),
                           double(timer.nsecsElapsed()) / 1e6, QStringLiteral("ms"));
    corvane::bench::report(QStringLiteral("re-sort by name, year filter off"), medianMs([&] {
                               sorted = everything.results;
                               sortResults(*data, sorted, 1, false);
                           }),
                           QStringLiteral("ms"), QStringLiteral("< 50 ms"));
    corvane::bench::report(QStringLiteral("re-sort by days, default result"), medianMs([&] {
                               sorted = found.results;
                               sortResults(*data, sorted, 7, true);
                           }),
                           QStringLiteral("ms"), QStringLiteral("< 50 ms"));
    return 0;
}

int statisticsSection(const QStringList&)
{
    const corvane::bench::Workplace place = corvane::bench::generateWorkplace(kShape);
    StatisticsInput input;
    input.data = std::make_shared<const QueryData>(place.employees, place.leaveRecords);
    input.today = kShape.today;
    input.selectedYears = {kShape.today.year()};
    input.results = performSearch(*input.data, QueryConditions::defaults(kShape.today.year())).results;
    sortResults(*input.data, input.results, 13, false);
    input.calendar = LeaveCalendar(corvane::bench::holidayCalendar(kShape.today.year()), QStringList());
    for (const LeaveRecord& record : place.leaveRecords) {
        if (record.leaveType == QStringLiteral("补休") &&
            record.endDate.date().year() >= kShape.today.year() - 1)
            input.compensatoryRecords.append(record);
    }
    QList<EmployeeStatistics> statistics;
    corvane::bench::report(
        QStringLiteral("statistics of the default result (%1 records)").arg(input.results.size()),
        medianMs([&] { statistics = computeEmployeeStatistics(input); }), QStringLiteral("ms"),
        QStringLiteral("< 100 ms"));
    corvane::bench::report(QStringLiteral("  employee cards"), double(statistics.size()),
                           QStringLiteral("cards"));
    input.yearFilterEnabled = true;
    input.selectedYears = {kShape.today.year() - 1, kShape.today.year()};
    input.results = performSearch(*input.data,
                                  [&] {
                                      QueryConditions c = QueryConditions::defaults(kShape.today.year());
                                      c.selectedYears = input.selectedYears;
                                      return c;
                                  }())
                        .results;
    corvane::bench::report(
        QStringLiteral("statistics over two selected years (%1 records)").arg(input.results.size()),
        medianMs([&] { statistics = computeEmployeeStatistics(input); }), QStringLiteral("ms"));
    return 0;
}

} // namespace

CORVANE_BENCH("query-search", "query tab: per-load look-ups, searches and sorts over 500,000 records",
              searchSection);
CORVANE_BENCH("query-statistics", "query tab: per-employee statistics of the default result",
              statisticsSection);
