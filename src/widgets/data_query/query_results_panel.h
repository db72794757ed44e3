#pragma once

#include "models/leave_record.h"
#include "widgets/column_fit.h"
#include "widgets/data_query/query_state.h"
#include "widgets/tab_services.h"

#include <QCoroTask>
#include <QFont>
#include <QFrame>
#include <QList>
#include <QString>

#include <memory>
#include <vector>

class QLabel;
class QStackedWidget;
class QueryResultsModel;
class QueryResultsView;

// The card "查询结果" of the query tab: "暂无查询结果" or the results table with its count,
// the header-click sort, and on every row an edit and a delete button. It shows the query
// state's results (positions into the loaded records, in table order) and holds the sort
// they are in; a header click puts the state's results into its order. What an edit or a
// delete means for the rest of the tab is the tab's, told through the signals.
class QueryResultsPanel final : public QFrame {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(QueryResultsPanel)

public:
    // `dialogParent`: the widget the delete question opens over (the tab), and the card's
    // parent until a layout takes it.
    QueryResultsPanel(TabServices services, QueryState* state, QWidget* dialogParent);

    // The column the results are sorted by (0 to 13).
    int sortColumn() const { return _sortColumnIndex; }
    QueryResultsView* view() const { return _view; }

    // The widest of the employees' texts in each of their columns (id, name, gender, position,
    // identity, political status) in `font`, tableFont(), with the advances of the texts that
    // `known`, measuredTexts(), holds in that font taken from it: safe on a pool thread, where
    // a load measures them beside building its look-ups.
    static ColumnTexts measureEmployeeTexts(const QFont& font, const QList<Employee>& employees,
                                            const std::shared_ptr<const MeasuredTexts>& known);
    QFont tableFont() const;
    // The advances of the texts of the load fitted last (none before the first).
    std::shared_ptr<const MeasuredTexts> measuredTexts() const { return _measured; }
    // Widens the employees' columns to those texts, and keeps their advances for the next
    // load. Given once per load, before its results, so a search or a sort never moves the
    // columns.
    void fitEmployeeColumns(ColumnTexts texts);

    // A search's positions into the state's records, put into the panel's sort and made
    // the state's results.
    void setSearchResults(std::vector<int> results);
    // Gives the table the page's height cap less the rest of the page, `pageEnd` being what
    // follows the card, then the stack the height of the page it shows.
    void fitHeight(int pageEnd);

signals:
    // A row's edit button.
    void editRecordRequested(const LeaveRecord& record);
    // The record is gone from the store.
    void recordDeleted(const LeaveRecord& record);
    // The delete failed: the status text.
    void deleteFailed(const QString& message);
    // The card moved on its page.
    void moved();

protected:
    void moveEvent(QMoveEvent* event) override;

private:
    void _connectTable();
    // Shows the state's results as they are.
    void _showResults();
    // The count and "暂无查询结果" or the table, for the results held.
    void _showCount();
    void _onHeaderClicked(int column);
    QCoro::Task<void> _deleteRecord(LeaveRecord record);

    TabServices _services;
    QueryState* _state;
    QWidget* _dialogParent;
    int _sortColumnIndex = 13;
    bool _sortAscending = false;

    QLabel* _count = nullptr;
    QStackedWidget* _pages = nullptr;
    QueryResultsModel* _model = nullptr;
    QueryResultsView* _view = nullptr;
    std::shared_ptr<const MeasuredTexts> _measured;
};
