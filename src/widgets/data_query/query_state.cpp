/*
 * Keeps the data the query tab's parts share and announces changes of it through signals. A load
 * first swaps in its lists with setLists, which stays silent, then publishes the matching
 * positions with setResults, whose signal tells listeners to read again.
 */
#include "widgets/data_query/query_state.h"

#include <QTimer>

#include <utility>

using namespace data_query;

namespace {

constexpr int kMessageMsecs = 3000;

} // namespace

// _data starts as an empty QueryData, not null, so availableYears can dereference it before the
// first load.
QueryState::QueryState(int currentYear, QObject* parent)
    : QObject(parent)
    , _currentYear(currentYear)
    , _data(std::make_shared<const QueryData>())
    , _conditions(QueryConditions::defaults(currentYear))
{
}

std::shared_ptr<const QueryData> QueryState::setLists(std::shared_ptr<const QueryData> data,
                                                      QStringList shiftFlexMemberIds,
                                                      QList<ParentalLeaveInfo> parentalLeaveInfos)
{
    // _results still holds positions into the previous records after this swap, so setResults must
    // follow before resultRecords is called.
    std::shared_ptr<const QueryData> previous = std::exchange(_data, std::move(data));
    _shiftFlexMemberIds = std::move(shiftFlexMemberIds);
    _parentalLeaveInfos = std::move(parentalLeaveInfos);
    return previous;
}

QList<int> QueryState::availableYears() const
{
    return _data->availableYears(_currentYear);
}

void QueryState::setResults(std::vector<int> results)
{
    _results = std::move(results);
    emit resultsChanged();
}

QList<LeaveRecord> QueryState::resultRecords() const
{
    QList<LeaveRecord> records;
    records.reserve(qsizetype(_results.size()));
    // Every position must lie within the loaded records; results {4, 0} give record 4, then record
    // 0.
    for (const int at : _results)
        records.append(_data->records().at(at));
    return records;
}

std::unique_ptr<BusyGuard> QueryState::holdBusy()
{
    return std::make_unique<BusyGuard>(this, [this](bool on) {
        // Holds are counted so they may overlap: with two, the count goes 1, 2, 1, 0 and isBusy
        // turns false only at the last step.
        _busyHolds += on ? 1 : -1;
        emit busyChanged();
    });
}

void QueryState::showMessage(const QString& text, bool isSuccess)
{
    _statusMessage = text;
    _statusIsSuccess = isSuccess;
    emit statusChanged();
    // A newer message does not stop this timer: it empties the box whatever shows then.
    QTimer::singleShot(kMessageMsecs, this, [this] {
        _statusMessage.clear();
        emit statusChanged();
    });
}

void QueryState::rememberExportChoice(ExportAllChoice choice)
{
    _lastExportYear = choice.year;
    _exportIncludeDetails = choice.includeDetails;
}
