#pragma once

#include "models/employee.h"
#include "widgets/column_fit.h"
#include "widgets/system_management/employee_list_rules.h"

#include <QFont>
#include <QFrame>
#include <QList>

#include <memory>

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

    // A reload made ready away from the user-interface thread: the employees sorted by id
    // ascending and the widest text of each column that shows its texts whole.
    struct Reload {
        QList<Employee> employees;
        ColumnTexts texts; // of the fitted columns
    };
    // Safe on a pool thread; `font` is tableFont() and `known` measuredTexts(), read before.
    static Reload prepareReload(QList<Employee> employees, const QFont& font,
                                const std::shared_ptr<const MeasuredTexts>& known);
    QFont tableFont() const;
    // The advances of the texts of the reload taken last (none before the first).
    std::shared_ptr<const MeasuredTexts> measuredTexts() const { return _measured; }
    // Takes a reload: the list sorted by id, the columns widened to the widest of all
    // employees, so they keep their widths from one search to the next.
    void takeEmployees(Reload reload);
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

    QList<Employee> _allEmployees;
    std::shared_ptr<const MeasuredTexts> _measured;
    QList<Employee> _filteredEmployees;
    int _sortColumnIndex = -1;
    bool _sortAscending = true;
    QLabel* _resultCount = nullptr;
    QStackedWidget* _resultStack = nullptr;
    QTableView* _table = nullptr;
    EmployeeTableModel* _model = nullptr;
};
