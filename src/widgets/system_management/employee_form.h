#pragma once

#include "models/employee.h"
#include "widgets/system_management/employee_list_rules.h"
#include "widgets/tab_services.h"

#include <QCoroTask>
#include <QDate>
#include <QFrame>
#include <QStringList>

#include <array>
#include <functional>
#include <optional>

class BusyButton;
class FormField;
class GenderField;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The staff sub-tab's form card: it adds an employee, edits one, or in search mode holds
// the conditions of a search. It checks and gives what was typed; the sub-tab stores it.
// The four option lists it offers are its own copies, extended before a save.
class EmployeeForm final : public QFrame {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EmployeeForm)

public:
    explicit EmployeeForm(TabServices services, QWidget* parent = nullptr);

    bool inSearchMode() const { return _isSearchMode; }
    bool showResigned() const { return _showResigned; }
    const std::optional<Employee>& editingEmployee() const { return _editingEmployee; }

    // Enters search mode (no edit, no resigned, the computed fields empty) or leaves it
    // with an empty form.
    void setSearchMode(bool on);
    // Fills the form with the employee, in add mode.
    void edit(const Employee& employee);
    void cancelEdit();
    // Pushes the mode, titles, hints and the busy state into the widgets.
    void applyState(bool loading);
    // Only the busy state: the main button turns and the second button is off.
    void setLoading(bool loading);

    system_management::EmployeeConditions conditions() const;
    // Marks the refused fields; true when nothing is refused.
    bool validate();
    // The id as typed, trimmed; the employee the form holds (an edit keeps id and resignation).
    QString typedId() const;
    Employee employee() const;

    QCoro::Task<void> loadPresetOptions();
    // Adds each option typed that its list lacks to the list as stored now.
    QCoro::Task<void> addNewOptionsBeforeSave();

signals:
    void modeToggleRequested();
    void searchRequested();
    void saveRequested();
    void clearRequested();
    void editCancelled();
    // A message for the banner.
    void messageRequested(const QString& text, bool isSuccess);

private:
    struct Options {
        QStringList departments;
        QStringList positions;
        QStringList identities;
        QStringList politicalStatuses;
    };

    QCoro::Task<void> _selectHireDate();
    void _updateWorkYearsAndAnnualLeave();
    void _onEnter(QLineEdit* field);
    void _showOptions(QLineEdit* field, const QStringList* options);
    // The eleven text fields in the form's order.
    std::array<FormField*, 11> _textFields() const;

    TabServices _services;
    bool _isSearchMode = false;
    bool _showResigned = false;
    std::optional<QDate> _selectedHireDate;
    std::optional<Employee> _editingEmployee;
    Options _options;

    QLabel* _formTitle = nullptr;
    QLabel* _modeHint = nullptr;
    QPushButton* _modeButton = nullptr;
    FormField* _employeeIdEdit = nullptr;
    FormField* _nameEdit = nullptr;
    GenderField* _gender = nullptr;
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
};
