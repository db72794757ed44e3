// The results card of the data-query tab: the header-click sort, the edit hand-over and
// the delete flow.

#include "widgets/data_query_tab.h"

#include "core/clock.h"
#include "core/errors.h"
#include "widgets/data_query/query_results_model.h"
#include "widgets/leave_records_table.h"
#include "widgets/theme.h"
#include "widgets/yes_no_dialog.h"

#include <QHeaderView>
#include <QPointer>

using namespace data_query;

// Wires the results table once: badge and button delegates, column widths and header clicks. Each
// delegate gets the view as its parent because setItemDelegateForColumn takes no ownership.
void DataQueryTab::_connectResults()
{
    auto* badge = new RevokedBadgeDelegate(_resultsView);
    _resultsView->setItemDelegateForColumn(QueryResultsModel::LeaveType, badge);
    auto* actions = new LeaveRecordActionsDelegate(_resultsView);
    _resultsView->setItemDelegateForColumn(QueryResultsModel::Actions, actions);
    connect(actions, &LeaveRecordActionsDelegate::buttonClicked, this,
            [this](int row, LeaveRecordActionsDelegate::Button button) {
                // The row is checked against the tab's own list but read from the model, so both
                // must hold the same results.
                if (row < 0 || size_t(row) >= _results.size())
                    return;
                // A copy, since the model's reference points into loaded data that a reload can
                // replace.
                const LeaveRecord record = _resultsModel->record(row);
                if (button == LeaveRecordActionsDelegate::EditButton)
                    _editRecord(record);
                else
                    _deleteRecord(record);
            });
    QHeaderView* header = _resultsView->horizontalHeader();
    // Fixed widths: measuring the contents of half a million rows would take seconds. 部门 and
    // 说明 are cut at 120.
    const int widths[QueryResultsModel::ColumnCount] = {110, 90,  60,  120, 130, 150, 150, 70,
                                                        120, 100, 100, 120, 90,  150, 100};
    for (int column = 0; column < QueryResultsModel::ColumnCount; ++column)
        header->resizeSection(column, widths[column]);
    header->setStretchLastSection(true);
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(true);
    // Shows the sort the tab starts with before any click.
    header->setSortIndicator(_sortColumnIndex, _sortAscending ? Qt::AscendingOrder : Qt::DescendingOrder);
    connect(header, &QHeaderView::sectionClicked, this, [this](int column) { _onHeaderClicked(column); });
}

void DataQueryTab::_onHeaderClicked(int column)
{
    if (column >= 0 && column < QueryResultsModel::Actions) {
        // Must run before the column is stored, as it compares the old with the clicked one: a
        // second click on column 7 flips its direction, a first click on it starts ascending.
        _sortAscending = ascendingAfterClick(_sortColumnIndex, _sortAscending, column);
        _sortColumnIndex = column;
        _sortLeaveRecords();
    }
    // The header flips its marker on any click; it shows the tab's sort instead.
    _resultsView->horizontalHeader()->setSortIndicator(
        _sortColumnIndex, _sortAscending ? Qt::AscendingOrder : Qt::DescendingOrder);
}

// Reorders the current results without a new search. The sort is stable, so rows with equal keys
// keep the order of the sort before.
void DataQueryTab::_sortLeaveRecords()
{
    std::vector<int> results = _results;
    sortResults(*_data, results, _sortColumnIndex, _sortAscending);
    _setResults(std::move(results));
}

void DataQueryTab::_editRecord(const LeaveRecord& record)
{
    emit editRecordRequested(record);
}

// Takes the record by value: the coroutine outlives the caller's local, and a reference would
// dangle after the first suspension.
QCoro::Task<void> DataQueryTab::_deleteRecord(LeaveRecord record)
{
    // Turns null if the tab is destroyed during a wait, so it is tested after each one before a
    // member is used.
    QPointer<DataQueryTab> self(this);
    try {
        if (!co_await _services.canRegisterLeave())
            co_return;
    } catch (const std::exception&) {
        co_return; // without a readable right nothing is offered
    }
    if (!self)
        co_return;
    const std::optional<bool> answer = co_await askYesNo(
        this, QStringLiteral("删除确认"), deleteQuestion(record), QStringLiteral("删除"), theme::error);
    // A question closed without an answer counts as no.
    if (!self || !answer.value_or(false))
        co_return;
    try {
        co_await _services.deleteLeaveRecord(record.id);
    } catch (const std::exception& error) {
        if (self)
            _showMessage(QStringLiteral("删除失败：") + corvane::errorText(error), false);
        co_return;
    }
    if (!self)
        co_return;
    // The edit time decides, or the creation time if there was no edit: a record created yesterday
    // and edited today still counts.
    if (changedOn(record, corvane::Clock::today()))
        emit todayRecordsChanged();
    _loadData(false);
    _showMessage(kDeleted, true);
}
