#pragma once

#include "models/employee.h"
#include "widgets/system_management/employee_list_rules.h"

#include <QFrame>
#include <QList>

class EmployeeTableModel;
class QLabel;
class QStackedWidget;
class QTableView;

// The staff sub-tab's search: every employee as loaded (sorted), the ones the conditions
// find, and the card "员工列表（搜索结果）" whose sortable table lists them with edit, resign
// and delete buttons. Sorting by a header sorts both lists.
class EmployeeSearchPanel final : public QFrame {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EmployeeSearchPanel)

public:
    explicit EmployeeSearchPanel(QWidget* parent = nullptr);

    const QList<Employee>& allEmployees() const { return _allEmployees; }
    const QList<Employee>& filteredEmployees() const { return _filteredEmployees; }

    // Takes a reload: sorted by id ascending.
    void takeEmployees(QList<Employee> employees);
    // The employees the conditions find; with `conditions` none, those not resigned.
    void search(const system_management::EmployeeConditions& conditions, bool showResigned);
    void showActive();
    void clear();
    // Pushes the results (table, count) into the widgets, or empties the table when hidden.
    void applyResults(bool shown);

signals:
    // 0 edit, 1 resign, 2 delete.
    void rowActionRequested(const Employee& employee, int action);

private:
    void _onHeaderClicked(int column);
    // Widens the columns that show their texts whole to the widest of all employees.
    void _fitColumns();

    QList<Employee> _allEmployees;
    QList<Employee> _filteredEmployees;
    int _sortColumnIndex = -1;
    bool _sortAscending = true;
    QLabel* _resultCount = nullptr;
    QStackedWidget* _resultStack = nullptr;
    QTableView* _table = nullptr;
    EmployeeTableModel* _model = nullptr;
};
