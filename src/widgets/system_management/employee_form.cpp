// The staff sub-tab's form in add and edit mode, its save and the row actions.

#include "core/clock.h"
#include "core/errors.h"
#include "core/text.h"
#include "services/database_service.h"
#include "services/storage_service.h"
#include "widgets/busy_indicator.h"
#include "widgets/date_time_pickers.h"
#include "widgets/form_field.h"
#include "widgets/scroll_paging.h"
#include "widgets/system_management/employee_form_rules.h"
#include "widgets/system_management/employee_list_rules.h"
#include "widgets/system_management/employee_management_tab.h"
#include "widgets/theme.h"
#include "widgets/yes_no_dialog.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>

using namespace system_management;

void EmployeeManagementTab::_setGender(const QString& gender)
{
    selectedGender = gender;
    // A gender other than 男 and 女 (possible after an import) is shown and kept as a third item.
    while (_genderBox->count() > 2)
        _genderBox->removeItem(2);
    if (gender.isEmpty()) {
        _genderBox->setCurrentIndex(-1);
        return;
    }
    int index = _genderBox->findText(gender, Qt::MatchExactly);
    if (index < 0) {
        _genderBox->addItem(gender);
        index = 2;
    }
    _genderBox->setCurrentIndex(index);
}

void EmployeeManagementTab::_editEmployee(const Employee& employee)
{
    if (isSearchMode) {
        isSearchMode = false;
        _filteredEmployees.clear();
    }
    _editingEmployee = employee;
    _employeeIdEdit->setText(employee.id);
    _nameEdit->setText(employee.name);
    _setGender(employee.gender);
    _departmentEdit->setText(employee.department);
    _positionEdit->setText(employee.position);
    _identityEdit->setText(employee.identity);
    _politicalStatusEdit->setText(employee.politicalStatus);
    selectedHireDate = employee.joinDate.date();
    _hireDateEdit->setText(employee.joinDate.dateText());
    _workYearsEdit->setText(QString::number(employee.workingYears));
    _breakMonthsEdit->setText(QString::number(employee.workInterruptionMonths));
    _annualLeaveEdit->setText(QString::number(employee.annualLeaveQuota));
    _remarksEdit->setText(employee.remarks);
    for (FormField* field : findChildren<FormField*>())
        field->setError({});
    _genderError->hide();
    _applyState();
    QPointer<EmployeeManagementTab> self(this);
    QTimer::singleShot(0, this, [this] { scrollPaging::animateToTop(scrollArea(), 500); });
}

void EmployeeManagementTab::_cancelEdit()
{
    _editingEmployee.reset();
    for (FormField* field :
         {_employeeIdEdit, _nameEdit, _departmentEdit, _positionEdit, _politicalStatusEdit, _identityEdit,
          _hireDateEdit, _breakMonthsEdit, _workYearsEdit, _annualLeaveEdit, _remarksEdit}) {
        field->setText({});
        field->setError({});
    }
    _genderError->hide();
    _setGender({});
    selectedHireDate.reset();
    _applyState();
}

QCoro::Task<void> EmployeeManagementTab::_selectHireDate()
{
    QPointer<EmployeeManagementTab> self(this);
    const QDate today = corvane::Clock::today();
    const QDate initial = selectedHireDate.value_or(today);
    const std::optional<QDate> picked =
        co_await pickDate(this, initial, hireDatePickerFirstDay(selectedHireDate), std::max(today, initial));
    if (!self || !picked)
        co_return;
    selectedHireDate = *picked;
    _hireDateEdit->setText(corvane::dateText(*picked));
    _hireDateEdit->setError({});
    _updateWorkYearsAndAnnualLeave();
}

void EmployeeManagementTab::_updateWorkYearsAndAnnualLeave()
{
    if (isSearchMode || !selectedHireDate)
        return;
    const int breakMonths = integerOrZero(_breakMonthsEdit->text());
    const int years = _calculateWorkingYears(*selectedHireDate, breakMonths, corvane::Clock::today());
    _workYearsEdit->setText(QString::number(years));
    _annualLeaveEdit->setText(QString::number(_calculateAnnualLeaveQuota(years)));
}

bool EmployeeManagementTab::_validateForm()
{
    const QList<FormCheck> refused =
        checkEmployeeForm({_employeeIdEdit->text(), _nameEdit->text(), selectedGender,
                           _departmentEdit->text(), _positionEdit->text(), _identityEdit->text(),
                           selectedHireDate.has_value(), _breakMonthsEdit->text()});
    auto fieldOf = [this](FormCheckField field) -> FormField* {
        switch (field) {
        case FormCheckField::Id:
            return _employeeIdEdit;
        case FormCheckField::Name:
            return _nameEdit;
        case FormCheckField::Department:
            return _departmentEdit;
        case FormCheckField::Position:
            return _positionEdit;
        case FormCheckField::Identity:
            return _identityEdit;
        case FormCheckField::JoinDate:
            return _hireDateEdit;
        case FormCheckField::Interruption:
            return _breakMonthsEdit;
        case FormCheckField::Gender:
            return nullptr;
        }
        return nullptr;
    };
    for (FormField* each : findChildren<FormField*>())
        each->setError({});
    _genderError->hide();
    for (const FormCheck& check : refused) {
        if (FormField* field = fieldOf(check.field)) {
            field->setError(check.message);
        } else {
            _genderError->setText(check.message);
            _genderError->show();
        }
    }
    return refused.isEmpty();
}

QCoro::Task<void> EmployeeManagementTab::_addNewOptionsBeforeSave()
{
    QPointer<EmployeeManagementTab> self(this);
    struct Step {
        FormField* field;
        QStringList* copy;
        QCoro::Task<QStringList> (*read)();
        QCoro::Task<void> (*save)(QStringList);
        const char* failure;
    };
    const Step steps[] = {
        {_departmentEdit, &departmentOptions, &StorageService::getDepartments,
         &StorageService::saveDepartments, "保存部门列表失败"},
        {_positionEdit, &positionOptions, &StorageService::getPositions, &StorageService::savePositions,
         "保存职位列表失败"},
        {_identityEdit, &identityOptions, &StorageService::getIdentities, &StorageService::saveIdentities,
         "保存身份列表失败"},
        {_politicalStatusEdit, &politicalStatusOptions, &StorageService::getPoliticalStatus,
         &StorageService::savePoliticalStatus, "保存政治面貌列表失败"},
    };
    for (const Step& step : steps) {
        const QString text = step.field->text();
        if (!withNewOption(*step.copy, text))
            continue;
        try {
            // Appended to the list as stored now, so that changes saved meanwhile in the
            // data sub-tab's dialogs are not undone.
            const QStringList stored = co_await step.read();
            if (!self)
                co_return;
            const QStringList extended = withNewOption(stored, text).value_or(stored);
            *step.copy = extended;
            if (extended != stored)
                co_await step.save(extended);
        } catch (const std::exception& error) {
            if (!self)
                co_return;
            onShowMessage(QString::fromUtf8(step.failure) + corvane::errorText(error), false);
        }
        if (!self)
            co_return;
    }
}

QCoro::Task<void> EmployeeManagementTab::_saveEmployee()
{
    if (isLoading || isSearchMode || !_validateForm())
        co_return;
    QPointer<EmployeeManagementTab> self(this);
    _setLoading(true);
    try {
        co_await _addNewOptionsBeforeSave();
        if (!self)
            co_return;
        const QString id = corvane::trimText(_employeeIdEdit->text());
        bool refused = false;
        if (!_editingEmployee) {
            const QList<Employee> stored = co_await DatabaseService::instance().getEmployees();
            if (!self)
                co_return;
            QStringList ids;
            for (const Employee& employee : stored)
                ids.append(employee.id);
            if (idIsTaken(ids, id)) {
                onShowMessage(duplicateIdMessage(id), false);
                refused = true;
            }
        }
        if (!refused) {
            Employee employee;
            employee.id = _editingEmployee ? _editingEmployee->id : id;
            employee.name = corvane::trimText(_nameEdit->text());
            employee.gender = selectedGender;
            employee.department = corvane::trimText(_departmentEdit->text());
            employee.position = corvane::trimText(_positionEdit->text());
            employee.identity = corvane::trimText(_identityEdit->text());
            employee.politicalStatus = corvane::trimText(_politicalStatusEdit->text());
            employee.joinDate = corvane::Moment::fromDate(*selectedHireDate);
            employee.workingYears = integerOrZero(_workYearsEdit->text());
            employee.workInterruptionMonths = integerOrZero(_breakMonthsEdit->text());
            employee.annualLeaveQuota = integerOrZero(_annualLeaveEdit->text());
            employee.remarks = corvane::trimText(_remarksEdit->text());
            // An edit keeps what the form does not show: a resigned employee stays resigned.
            if (_editingEmployee) {
                employee.isResigned = _editingEmployee->isResigned;
                employee.originalId = _editingEmployee->originalId;
            }
            QString message;
            bool saved = true;
            if (_editingEmployee) {
                const int changed = co_await DatabaseService::instance().updateEmployee(employee);
                if (changed == 0) {
                    saved = false;
                    message = QStringLiteral("保存失败") + QStringLiteral("未找到该员工，可能已被删除");
                } else {
                    message = QStringLiteral("员工信息更新成功");
                }
            } else {
                co_await DatabaseService::instance().insertEmployee(employee);
                message = QStringLiteral("员工添加成功");
            }
            if (!self)
                co_return;
            onShowMessage(message, saved);
            if (saved) {
                _cancelEdit();
                loadEmployees();
            }
        }
    } catch (const std::exception& error) {
        if (!self)
            co_return;
        onShowMessage(QStringLiteral("保存失败") + corvane::errorText(error), false);
    }
    if (self)
        _setLoading(false);
}

QCoro::Task<void> EmployeeManagementTab::_reloadAfterRowAction()
{
    QPointer<EmployeeManagementTab> self(this);
    QList<Employee> employees = co_await DatabaseService::instance().getEmployees();
    if (!self)
        co_return;
    _allEmployees = std::move(employees);
    _takeReloaded();
}

QCoro::Task<void> EmployeeManagementTab::_deleteEmployee(Employee employee)
{
    QPointer<EmployeeManagementTab> self(this);
    const std::optional<bool> yes =
        co_await askYesNo(this, QStringLiteral("确认删除"),
                          QStringLiteral("确定要删除员工 ") + employee.name + QStringLiteral(" 吗"),
                          QStringLiteral("确定"), theme::error);
    if (!self || yes != true)
        co_return;
    try {
        const int removed = co_await DatabaseService::instance().deleteEmployee(employee.id);
        if (!self)
            co_return;
        if (removed == 0) {
            onShowMessage(QStringLiteral("未找到该员工或删除失败"), false);
            co_return;
        }
        co_await _reloadAfterRowAction();
        if (self)
            onShowMessage(QStringLiteral("员工删除成功"), true);
    } catch (const std::exception& error) {
        if (self)
            onShowMessage(QStringLiteral("删除失败") + corvane::errorText(error), false);
    }
}

QCoro::Task<void> EmployeeManagementTab::_resignEmployee(Employee employee)
{
    QPointer<EmployeeManagementTab> self(this);
    const std::optional<bool> yes = co_await askYesNo(this, QStringLiteral("确认离职"),
                                                      QStringLiteral("确定要将员工 ") + employee.name +
                                                          QStringLiteral(" 设置为离职状态吗？"),
                                                      QStringLiteral("确定"), theme::warning);
    if (!self || yes != true)
        co_return;
    try {
        const QString id = employee.id;
        const QString suffix = co_await DatabaseService::instance().getNextResignedIdSuffix(id);
        const QString newId = QStringLiteral("LZ") + id + suffix;
        const int changed = co_await DatabaseService::instance().setEmployeeResigned(id, id, newId);
        if (!self)
            co_return;
        if (changed == 0) {
            onShowMessage(QStringLiteral("未找到该员工或设置离职失败"), false);
            co_return;
        }
        co_await _reloadAfterRowAction();
        if (self)
            onShowMessage(QStringLiteral("员工已设置为离职状态"), true);
    } catch (const std::exception& error) {
        if (self)
            onShowMessage(corvane::errorText(error), false);
    }
}
