#pragma once

#include "core/background_pool.h"
#include "models/employee.h"
#include "models/leave_record.h"
#include "widgets/busy_guard.h"
#include "widgets/data_query/query_search_rules.h"
#include "widgets/data_query/query_services.h"
#include "widgets/tab_page.h"
#include "widgets/tab_services.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QStackedWidget;
class QueryFormPanel;
class QueryResultsPanel;
class QueryState;
class QueryStatisticsPanel;

// The data-query tab: every leave record of every account, searched in memory, shown in a
// sortable table with edit and delete, and per-employee statistics computed away from the
// user-interface thread. It loads the lists into a QueryState and hands that to three panels
// of its own, the form (QueryFormPanel), the statistics (QueryStatisticsPanel) and the
// results (QueryResultsPanel), and to the exports, which all follow it; the decisions live
// in the rules modules of src/widgets/data_query.
//
// Notices: editRecordRequested with a result row's record when its edit button is pressed,
// todayRecordsChanged after deleting a record whose last change falls on today.
class DataQueryTab final : public TabPage {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DataQueryTab)

public:
    explicit DataQueryTab(TabServices services, QWidget* parent = nullptr);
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
    bool isLoading() const;
    // Keeps isLoading true for as long as the guard lives (one per load or export).
    std::unique_ptr<BusyGuard> holdBusy();
    // Copies of the loaded lists and of the last search, results in table order.
    QList<Employee> loadedEmployees() const;
    QList<LeaveRecord> allLeaveRecords() const;
    QList<LeaveRecord> queryResults() const;
    QStringList shiftFlexMemberIds() const;
    // The results as positions into the loaded records.
    const std::vector<int>& resultPositions() const;
    const data_query::QueryConditions& queryConditions() const;
    // The years of every loaded record's start and end, ascending; the current year alone
    // when there are none.
    QList<int> _getAvailableYears() const;
    // The choices of the all-employees export, kept while the tab lives.
    std::optional<int> lastExportYear() const;
    bool exportIncludeDetails() const;

    // The status box at the end of the form: shown at once, emptied 3 s later by this
    // message's own timer, whatever the box shows then.
    void _showMessage(const QString& text, bool isSuccess);
    QString statusMessage() const;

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
    void _buildLayout();
    void _connectPanels();
    // Pushes the tab's state into the panels: the page, the busy state, the cards shown.
    void _applyState();
    // The heights of the statistics and results stacks, and the table's share of the page.
    void _fitPageHeights();
    QCoro::Task<void> _loadData(bool announce);
    void _performQuery();
    // The conditions back to their defaults, the results emptied; the sort, the status box
    // and the export choices stay.
    void _clearQuery();
    void _onRecordDeleted(const LeaveRecord& record);

    TabServices _services;
    // What the panels and the exports share; a child of the tab.
    QueryState* _state = nullptr;

    // ---- widgets ----
    QStackedWidget* _pages = nullptr;
    QLabel* _title = nullptr;
    QueryFormPanel* _form = nullptr;
    QueryStatisticsPanel* _statistics = nullptr;
    QueryResultsPanel* _results = nullptr;

    // The lists' builds on the pool: asked to stop and waited for when the tab goes.
    std::shared_ptr<std::atomic<bool>> _stopPreparing = std::make_shared<std::atomic<bool>>(false);
    corvane::OwnedPoolWork _work;
};
