#pragma once

#include "models/employee.h"
#include "widgets/system_management/sub_tab_page.h"

#include <QCoroTask>
#include <QDate>
#include <QList>
#include <QStringList>

#include <functional>
#include <optional>

class BusyButton;
class EmployeeTableModel;
class FormField;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTableView;

// The staff sub-tab "人员管理": one form that adds an employee, edits one, or in search
// mode holds the conditions of a search whose results fill a sortable table with edit,
// resign and delete buttons. Its decisions live in employee_list_rules and
// employee_form_rules; every message goes to the frame's banner.
class EmployeeManagementTab final : public SubTabPage {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EmployeeManagementTab)

public:
    explicit EmployeeManagementTab(std::function<void(const QString&, bool)> onShowMessage,
                                   QWidget* parent = nullptr);

    // Reloads the employees; returns at once.
    void loadEmployees();

    bool inSearchMode() const { return isSearchMode; }
    bool loading() const { return isLoading; }
    const QList<Employee>& allEmployees() const { return _allEmployees; }
    const QList<Employee>& filteredEmployees() const { return _filteredEmployees; }
    const std::optional<Employee>& editingEmployee() const { return _editingEmployee; }

private:
    // ---- list and search (employee_management_tab.cpp) ----
    void _buildLayout();
    QWidget* _buildFormCard();
    QWidget* _buildResultCard();
    // Pushes the mode, titles, hints and table into the widgets.
    void _applyState();
    // Pushes only the results (table, count) into the widgets: what a search or sort changes.
    void _applyResults();
    QCoro::Task<void> _loadEmployees();
    QCoro::Task<void> _loadPresetOptions();
    void _toggleSearchMode();
    void _applyEmployeeFilter();
    void _sortEmployees(int columnIndex, bool ascending);
    // Takes a reload: sorted by id ascending, filtered again in search mode.
    void _takeReloaded();
    void _onHeaderClicked(int column);
    void _clearConditions();
    void _onEnter(QLineEdit* field);
    void _setLoading(bool loading);

    // ---- form, save, row actions (employee_form.cpp) ----
    void _editEmployee(const Employee& employee);
    void _cancelEdit();
    QCoro::Task<void> _selectHireDate();
    void _updateWorkYearsAndAnnualLeave();
    QCoro::Task<void> _saveEmployee();
    QCoro::Task<void> _addNewOptionsBeforeSave();
    QCoro::Task<void> _deleteEmployee(Employee employee);
    QCoro::Task<void> _resignEmployee(Employee employee);
    // Re-reads the employees after a deletion or resignation, sorted by id, filtered in
    // search mode.
    QCoro::Task<void> _reloadAfterRowAction();
    bool _validateForm();
    void _setGender(const QString& gender);
    void _showOptions(QLineEdit* field, const QStringList* options);

    std::function<void(const QString&, bool)> onShowMessage;

    // ---- state ----
    QString selectedGender;
    std::optional<QDate> selectedHireDate;
    QList<Employee> _allEmployees;
    QList<Employee> _filteredEmployees;
    std::optional<Employee> _editingEmployee;
    bool isLoading = false;
    bool isSearchMode = false;
    bool showResigned = false;
    QStringList departmentOptions;
    QStringList positionOptions;
    QStringList identityOptions;
    QStringList politicalStatusOptions;
    int sortColumnIndex = -1;
    bool sortAscending = true;

    // ---- widgets ----
    QLabel* _formTitle = nullptr;
    QLabel* _modeHint = nullptr;
    QPushButton* _modeButton = nullptr;
    FormField* _employeeIdEdit = nullptr;
    FormField* _nameEdit = nullptr;
    QComboBox* _genderBox = nullptr;
    QLabel* _genderError = nullptr;
    FormField* _departmentEdit = nullptr;
    FormField* _positionEdit = nullptr;
    FormField* _politicalStatusEdit = nullptr;
    FormField* _identityEdit = nullptr;
    FormField* _hireDateEdit = nullptr;
    FormField* _breakMonthsEdit = nullptr;
    FormField* _workYearsEdit = nullptr;
    FormField* _annualLeaveEdit = nullptr;
    FormField* _remarksEdit = nullptr;
    BusyButton* _mainButton = nullptr;
    QPushButton* _secondButton = nullptr;
    QCheckBox* _showResignedBox = nullptr;
    QWidget* _resultCard = nullptr;
    QLabel* _resultCount = nullptr;
    QStackedWidget* _resultStack = nullptr;
    QTableView* _table = nullptr;
    EmployeeTableModel* _model = nullptr;
};
