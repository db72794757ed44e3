#pragma once

#include "core/background_pool.h"
#include "models/employee.h"
#include "widgets/system_management/sub_tab_page.h"
#include "widgets/tab_services.h"

#include <QCoroTask>
#include <QList>

#include <functional>
#include <optional>

class EmployeeForm;
class EmployeeSearchPanel;

// The staff sub-tab "人员管理": the form (add, edit, or in search mode the conditions) over
// the search panel, whose results fill a sortable table with edit, resign and delete
// buttons. The sub-tab loads and stores the employees; every message, its form's too, goes
// out as messageRequested for the frame's banner.
class EmployeeManagementTab final : public SubTabPage {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EmployeeManagementTab)

public:
    explicit EmployeeManagementTab(TabServices services, QWidget* parent = nullptr);

    // Reloads the employees; returns at once.
    void loadEmployees();

    bool inSearchMode() const;
    bool loading() const { return _isLoading; }
    const QList<Employee>& allEmployees() const;
    const QList<Employee>& filteredEmployees() const;
    const std::optional<Employee>& editingEmployee() const;

signals:
    // An employee was added, changed, resigned or deleted: the other tabs' employee lists
    // are out of date.
    void employeesChanged();
    // A message for the banner.
    void messageRequested(const QString& text, bool isSuccess);

private:
    // Pushes the mode and the results into the widgets.
    void _applyState();
    QCoro::Task<void> _loadEmployees();
    void _toggleSearchMode();
    void _applyEmployeeFilter();
    void _clearConditions();
    void _setLoading(bool loading);
    void _editEmployee(const Employee& employee);
    QCoro::Task<void> _saveEmployee();
    QCoro::Task<void> _deleteEmployee(Employee employee);
    QCoro::Task<void> _resignEmployee(Employee employee);
    // Re-reads the employees and takes them sorted by id, filtered again in search mode. The
    // sort and the measures of their texts run on the pool (a text the last reload measured
    // is not measured again); a read that a later one overtakes there is dropped.
    QCoro::Task<void> _reload();

    TabServices _services;
    bool _isLoading = false;
    quint64 _reloads = 0;
    EmployeeForm* _form;
    EmployeeSearchPanel* _search;
    // The reloads' preparations; waited for when the tab goes (declared last, ended first).
    corvane::OwnedPoolWork _work;
};
