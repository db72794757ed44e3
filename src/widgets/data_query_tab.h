#pragma once

#include "models/employee.h"
#include "models/leave_record.h"
#include "models/parental_leave_info.h"
#include "widgets/busy_guard.h"
#include "widgets/data_query/query_search_rules.h"
#include "widgets/data_query/query_services.h"
#include "widgets/tab_page.h"

#include <QCoroTask>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>
#include <optional>
#include <vector>

class BusyIndicator;
class QLabel;
class QStackedWidget;
class QueryFormCard;
class QueryResultsModel;
class QueryResultsView;
class StatisticsCardsView;

// The data-query tab: every leave record of every account, searched in memory, shown in a
// sortable table with edit and delete, and per-employee statistics computed away from the
// user-interface thread. Its operations are spread over the files of src/widgets/data_query
// by topic; the decisions live in the rules modules there.
//
// Notices: editRecordRequested with a result row's record when its edit button is pressed,
// todayRecordsChanged after deleting a record whose last change falls on today.
class DataQueryTab final : public TabPage {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DataQueryTab)

public:
    explicit DataQueryTab(DataQueryServices services, QWidget* parent = nullptr);
    ~DataQueryTab() override;

    // Starts the reload of the tab's lists and returns at once; failures stay in the tab.
    void refreshData();
    // Every filter back to its default, results emptied.
    void resetQueryConditions();

    // Selected: the full reload of its lists, after the next frame. Left: its filters back
    // to their defaults, after the next frame.
    void tabShown() override;
    void tabHidden() override;

    // ---- What the exports use ----

    // A load or an export is running: the query, reset and export buttons are disabled.
    bool isLoading() const { return _busyHolds > 0; }
    // Keeps isLoading true for as long as the guard lives (one per load or export).
    std::unique_ptr<BusyGuard> holdBusy();
    // Copies of the loaded lists and of the last search, results in table order.
    QList<Employee> loadedEmployees() const;
    QList<LeaveRecord> allLeaveRecords() const;
    QList<LeaveRecord> queryResults() const;
    QStringList shiftFlexMemberIds() const { return _shiftFlexMemberIds; }
    QList<ParentalLeaveInfo> loadedParentalLeaveInfos() const { return _loadedParentalLeaveInfos; }
    // The loaded lists with their look-ups, and the results as positions into its records.
    std::shared_ptr<const data_query::QueryData> queryData() const { return _data; }
    const std::vector<int>& resultPositions() const { return _results; }
    const data_query::QueryConditions& queryConditions() const { return _conditions; }
    // The years of every loaded record's start and end, ascending; the current year alone
    // when there are none.
    QList<int> _getAvailableYears() const;
    const DataQueryServices& services() const { return _services; }
    // The choices of the all-employees export, kept while the tab lives.
    std::optional<int> lastExportYear() const { return _lastExportYear; }
    void setLastExportYear(int year) { _lastExportYear = year; }
    bool exportIncludeDetails() const { return _exportIncludeDetails; }
    void setExportIncludeDetails(bool include) { _exportIncludeDetails = include; }

    // The status box at the end of the form: shown at once, emptied 3 s later by this
    // message's own timer, whatever the box shows then.
    void _showMessage(const QString& text, bool isSuccess);
    QString statusMessage() const { return _statusMessage; }

signals:
    // The reload started by refreshData has ended.
    void dataRefreshed();
    // The filters are back at their defaults and the results empty.
    void queryConditionsReset();
    // The two export buttons were pressed.
    void exportQueryResultsRequested();
    void exportAllEmployeesRequested();
    // A statistics computation has been shown (the grid or its absence).
    void statisticsShown();

private:
    friend class DataQueryTabProbe;

    // ---- frame, load, status (data_query_tab.cpp) ----
    void _buildLayout();
    // Pushes the state into the widgets; the widgets' own signals stay blocked meanwhile.
    void _applyState();
    // The heights of the statistics and results stacks, and the table's share of the page.
    void _fitPageHeights();
    QCoro::Task<void> _loadData(bool announce);
    void _setResults(std::vector<int> results);

    // ---- the form (data_query/query_form.cpp) ----
    void _connectForm();
    void _performQuery();
    void _onEmployeeNameChanged(const QString& text);
    void _onEmployeeNameEntered();
    void _takeEmployee(const Employee& employee);
    QCoro::Task<void> _showEmployeeSelectionDialog(QList<Employee> employees);
    QCoro::Task<void> _selectDate(bool isStart);
    QCoro::Task<void> _showYearSelectionDialog();
    void _removeYear(int year);
    void _clearQuery();

    // ---- the results (data_query/query_results.cpp) ----
    void _connectResults();
    void _onHeaderClicked(int column);
    void _sortLeaveRecords();
    void _editRecord(const LeaveRecord& record);
    QCoro::Task<void> _deleteRecord(LeaveRecord record);

    // ---- the statistics (data_query/query_statistics.cpp) ----
    // Asks for a new computation; at most one starts per turn of the event loop. With
    // `inputsChanged` (results, their order, the loaded lists, the year filter or its
    // years) the cards give way to the progress indicator until it ends; otherwise (the
    // busy state or the status box changed) the cards stay until it ends.
    void _scheduleStatistics(bool inputsChanged = false);
    QCoro::Task<void> _computeEmployeeStatistics(quint64 generation, quint64 inputs);

    DataQueryServices _services;
    int _currentYear;

    // ---- state ----
    data_query::QueryConditions _conditions;
    std::shared_ptr<const data_query::QueryData> _data;
    std::vector<int> _results; // positions into _data's records, in table order
    QStringList _leaveTypeOptions;
    QStringList _departmentOptions;
    QStringList _positionOptions;
    QStringList _identityOptions;
    QStringList _politicalStatusOptions;
    QStringList _genderOptions{QStringLiteral("男"), QStringLiteral("女")};
    QStringList _shiftFlexMemberIds;
    QList<ParentalLeaveInfo> _loadedParentalLeaveInfos;
    int _sortColumnIndex = 13;
    bool _sortAscending = false;
    int _busyHolds = 0;
    QString _statusMessage;
    bool _statusIsSuccess = false;
    std::optional<int> _lastExportYear;
    bool _exportIncludeDetails = true;
    // Statistics: the newest request, the newest change of their inputs, the request shown,
    // and whether a start is already queued for this turn. A computation is shown when it
    // worked on the current inputs and is newer than what shows.
    quint64 _statisticsGeneration = 0;
    quint64 _statisticsInputs = 0;
    quint64 _statisticsShownGeneration = 0;
    bool _statisticsQueued = false;
    std::shared_ptr<std::atomic<bool>> _statisticsCancel;

    // ---- widgets ----
    QStackedWidget* _pages = nullptr;
    QueryFormCard* _form = nullptr;
    QWidget* _statisticsCard = nullptr;
    QStackedWidget* _statisticsPages = nullptr;
    StatisticsCardsView* _statisticsView = nullptr;
    QLabel* _resultsCount = nullptr;
    QStackedWidget* _resultsPages = nullptr;
    QueryResultsModel* _resultsModel = nullptr;
    QueryResultsView* _resultsView = nullptr;
};
