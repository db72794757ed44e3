// The statistics of the data-query tab: computed on copies, away from the user-interface
// thread, the newest request shown.

#include "widgets/data_query_tab.h"

#include "core/background_pool.h"
#include "core/clock.h"
#include "widgets/data_query/query_statistics_rules.h"
#include "widgets/data_query/query_statistics_view.h"

#include <QCoroFuture>
#include <QPointer>
#include <QStackedWidget>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

using namespace data_query;

void DataQueryTab::_scheduleStatistics(bool inputsChanged)
{
    ++_statisticsGeneration;
    if (inputsChanged) {
        ++_statisticsInputs;
        // A computation on the old inputs would be dropped anyway: it stops.
        if (_statisticsCancel)
            _statisticsCancel->store(true);
        _statisticsCancel = std::make_shared<std::atomic<bool>>(false);
    }
    if (_results.empty()) {
        // No card: whatever still runs is dropped when it ends.
        _statisticsView->cards()->setStatistics({});
        return;
    }
    if (inputsChanged) {
        _statisticsPages->setCurrentIndex(0);
        _fitPageHeights();
    }
    // Every change of one turn of the event loop asks once.
    if (_statisticsQueued)
        return;
    _statisticsQueued = true;
    QTimer::singleShot(0, this, [this] {
        _statisticsQueued = false;
        if (!_results.empty())
            _computeEmployeeStatistics(_statisticsGeneration, _statisticsInputs);
    });
}

QCoro::Task<void> DataQueryTab::_computeEmployeeStatistics(quint64 generation, quint64 inputs)
{
    QPointer<DataQueryTab> self(this);
    // Copies of what the computation reads, taken now: the tab's lists may change while
    // it runs.
    StatisticsInput input;
    input.data = _data;
    input.results = _results;
    input.shiftFlexMemberIds = _shiftFlexMemberIds;
    input.parentalLeaveInfos = _loadedParentalLeaveInfos;
    input.yearFilterEnabled = _conditions.yearFilterEnabled;
    input.selectedYears = _conditions.selectedYears;
    input.today = corvane::Clock::today();
    if (!_statisticsCancel)
        _statisticsCancel = std::make_shared<std::atomic<bool>>(false);
    input.cancelled = _statisticsCancel;
    QList<EmployeeStatistics> statistics;
    const auto current = [&] {
        return self && inputs == _statisticsInputs && generation > _statisticsShownGeneration;
    };
    try {
        QueryStatisticsReads reads = co_await _services.readStatistics(input.today);
        if (!current())
            co_return;
        input.calendar = std::move(reads.calendar);
        input.overtime = std::move(reads.overtime);
        input.compensatoryRecords = std::move(reads.compensatoryRecords);
        auto compute = [input = std::move(input)] { return computeEmployeeStatistics(input); };
        statistics = co_await QtConcurrent::run(&corvane::backgroundPool(), std::move(compute));
    } catch (const std::exception&) {
        // A failed computation leaves the grid empty, without a message; the next one tries
        // again.
        statistics.clear();
    }
    if (!current())
        co_return;
    _statisticsShownGeneration = generation;
    _statisticsView->cards()->setStatistics(std::move(statistics));
    _statisticsPages->setCurrentIndex(1);
    _fitPageHeights();
    emit statisticsShown();
}
