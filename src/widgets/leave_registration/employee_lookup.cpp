// The employee lookup of the registration form: by id, by name, from a suggestion and
// from "选择员工".

#include "widgets/leave_registration_tab.h"

#include "services/employee_search.h"
#include "services/storage_service.h"
#include "utils/dialog_await.h"
#include "utils/next_frame.h"
#include "widgets/leave_registration/employee_selection_dialog.h"

#include <QLineEdit>
#include <QPointer>

using namespace leave_registration;
using namespace employee_search;

// A typed id or name is looked up in the employees as stored now, another desk's new
// colleague included.
void LeaveRegistrationTab::_onEmployeeIdTyped(const QString& text)
{
    afterNextFrame(this, [this, text] { _whenListsCurrent([this, text] { _onEmployeeIdChanged(text); }); });
}

void LeaveRegistrationTab::_onEmployeeNameTyped(const QString& text)
{
    afterNextFrame(this, [this, text] { _whenListsCurrent([this, text] { _onEmployeeNameChanged(text); }); });
}

void LeaveRegistrationTab::_onEmployeePicked(const Employee& employee)
{
    _employeeIdEdit->setText(employee.id);
    _employeeNameEdit->setText(employee.name);
    _departmentEdit->setText(employee.department);
    const QString id = employee.id;
    afterNextFrame(this, [this, id] { _onEmployeeIdChanged(id); });
}

void LeaveRegistrationTab::_onEmployeeIdChanged(const QString& text)
{
    if (text.isEmpty()) {
        _departmentEdit->clear();
        return;
    }
    const std::optional<Employee> found = findEmployeeById(_state.employees(), text);
    const QString id = found ? found->id : text;
    if (found) {
        _employeeNameEdit->setText(found->name);
        _departmentEdit->setText(found->department);
    } else {
        _departmentEdit->clear();
    }
    _state.lookedUp(id);
    _applyState();
    _refreshMembersAfterLookup(id, found.has_value());
    if (!found)
        return;
    _recalculateSubmitPreviewError();
    _recalculateCompensatoryPreview();
    if (_validateDateAndPeriod())
        _calculateLeaveDays();
}

QCoro::Task<void> LeaveRegistrationTab::_refreshMembersAfterLookup(QString id, bool found)
{
    QPointer<LeaveRegistrationTab> self(this);
    std::optional<QStringList> members;
    try {
        members = co_await _services.storage->getShiftFlexMembers();
    } catch (const std::exception&) {
        co_return; // the state set by the lookup stays
    }
    if (!self || !members)
        co_return;
    _state.takeMembersAfterLookup(std::move(*members), id, found);
    _applyState();
}

void LeaveRegistrationTab::_onEmployeeNameChanged(const QString& text)
{
    const NameLookup lookup = lookupByName(_state.employees(), text);
    switch (lookup.kind) {
    case NameLookup::Nobody:
        _employeeIdEdit->clear();
        _departmentEdit->clear();
        break;
    case NameLookup::One:
        _takeEmployee(lookup.employees.first(), false);
        break;
    case NameLookup::Several:
        _showEmployeeSelectionDialog(lookup.employees);
        break;
    case NameLookup::TooMany:
        break;
    }
}

void LeaveRegistrationTab::_takeEmployee(const Employee& employee, bool fillName)
{
    _employeeIdEdit->setText(employee.id);
    if (fillName)
        _employeeNameEdit->setText(employee.name);
    _departmentEdit->setText(employee.department);
    const QString id = employee.id;
    afterNextFrame(this, [this, id] {
        _onEmployeeIdChanged(id);
        _recalculateCompensatoryPreview();
    });
}

QCoro::Task<void> LeaveRegistrationTab::_showEmployeeSelectionDialog(QList<Employee> employees)
{
    QPointer<LeaveRegistrationTab> self(this);
    QPointer<EmployeeSelectionDialog> dialog = new EmployeeSelectionDialog(std::move(employees), this);
    co_await openAndAwait(dialog);
    if (!self || !dialog)
        co_return;
    const std::optional<Employee> chosen = dialog->chosen();
    if (chosen)
        _takeEmployee(*chosen, true);
}
