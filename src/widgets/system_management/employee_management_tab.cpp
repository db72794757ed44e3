/*
 * Runs the database work behind the staff sub-tab and keeps the form and the result panel in step.
 * Signals from the two widgets lead either to a plain method that changes mode or results, or to a
 * coroutine that waits for the database without blocking the screen. After a wait, a coroutine
 * checks its QPointer before it touches the tab again, because the tab may have been closed
 * meanwhile. A completed change ends in a reload: read, prepare on the pool, hand the list to the
 * panel, then filter again in search mode. The panel shows a new result only once applyResults has
 * run.
 */
#include "widgets/system_management/employee_management_tab.h"

#include "core/errors.h"
#include "services/database_service.h"
#include "services/storage_service.h"
#include "widgets/scroll_paging.h"
#include "widgets/system_management/employee_form.h"
#include "widgets/system_management/employee_form_rules.h"
#include "widgets/system_management/employee_search_panel.h"
#include "widgets/theme.h"
#include "widgets/yes_no_dialog.h"

#include <QCoroFuture>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

using namespace system_management;

// The form is built from the member _services, not from the parameter, which is already moved from
// by then. This works because _services is declared before _form. Both widgets start without a
// parent and get one when the column layout takes them.
EmployeeManagementTab::EmployeeManagementTab(TabServices services, QWidget* parent)
    : SubTabPage(QStringLiteral("employeeManagementTab"), 1.0, parent)
    , _services(std::move(services))
    , _form(new EmployeeForm(_services))
    , _search(new EmployeeSearchPanel)
{
    connect(_form, &EmployeeForm::messageRequested, this, &EmployeeManagementTab::messageRequested);
    column()->addWidget(_form);
    column()->addWidget(_search);
    column()->addStretch(1);
    connect(_form, &EmployeeForm::modeToggleRequested, this, [this] { _toggleSearchMode(); });
    connect(_form, &EmployeeForm::searchRequested, this, [this] { _applyEmployeeFilter(); });
    connect(_form, &EmployeeForm::clearRequested, this, [this] { _clearConditions(); });
    connect(_form, &EmployeeForm::editCancelled, this, [this] { _applyState(); });
    // The task object is dropped at once here and in the other slots. The coroutine has already
    // started and goes on without it, so it has to catch and report its own failures: nobody waits
    // for the result.
    connect(_form, &EmployeeForm::saveRequested, this, [this] {
        QCoro::Task<void> save = _saveEmployee();
        Q_UNUSED(save);
    });
    // The reference is good only while the signal is being delivered. Resign and delete wait for
    // an answer, so they take the employee by value and keep a copy in the coroutine.
    connect(_search, &EmployeeSearchPanel::rowActionRequested, this,
            [this](const Employee& employee, int action) {
                if (action == 0) {
                    _editEmployee(employee);
                } else if (action == 1) {
                    QCoro::Task<void> resign = _resignEmployee(employee);
                    Q_UNUSED(resign);
                } else {
                    QCoro::Task<void> remove = _deleteEmployee(employee);
                    Q_UNUSED(remove);
                }
            });
    // Shows the starting mode before any wait, so the widgets are consistent while the employees
    // and the preset options are still being read.
    _applyState();
    loadEmployees();
    QCoro::Task<void> options = _form->loadPresetOptions();
    Q_UNUSED(options);
}

void EmployeeManagementTab::loadEmployees()
{
    QCoro::Task<void> load = _loadEmployees();
    Q_UNUSED(load);
}

bool EmployeeManagementTab::inSearchMode() const
{
    return _form->inSearchMode();
}

const QList<Employee>& EmployeeManagementTab::allEmployees() const
{
    return _search->allEmployees();
}

const QList<Employee>& EmployeeManagementTab::filteredEmployees() const
{
    return _search->filteredEmployees();
}

const std::optional<Employee>& EmployeeManagementTab::editingEmployee() const
{
    return _form->editingEmployee();
}

// Call this after a change of mode. Outside search mode the panel is hidden and its table emptied;
// in search mode the table is filled from the panel's current results.
void EmployeeManagementTab::_applyState()
{
    _form->applyState(_isLoading);
    _search->setVisible(_form->inSearchMode());
    _search->applyResults(_form->inSearchMode());
}

void EmployeeManagementTab::_setLoading(bool loading)
{
    _isLoading = loading;
    _form->setLoading(loading);
}

// Holds the loading state around a reload. Success and failure both reach the last lines, so an
// error does not leave the form in its loading state.
QCoro::Task<void> EmployeeManagementTab::_loadEmployees()
{
    QPointer<EmployeeManagementTab> self(this);
    _setLoading(true);
    try {
        co_await _reload();
        if (!self)
            co_return;
    } catch (const std::exception& error) {
        if (!self)
            co_return;
        emit messageRequested(QStringLiteral("加载员工列表失败") + corvane::errorText(error), false);
    }
    if (self)
        _setLoading(false);
}

void EmployeeManagementTab::_toggleSearchMode()
{
    if (!_form->inSearchMode()) {
        // Entering search mode lists the employees who are not resigned without reading the form's
        // conditions; those count from the next search on.
        _form->setSearchMode(true);
        _search->showActive();
    } else {
        _search->clear();
        // Leaving search mode empties the form, which shows the state itself.
        _form->setSearchMode(false);
        return;
    }
    _applyState();
}

// Searches the list already in memory, without a database read, and then shows the result.
void EmployeeManagementTab::_applyEmployeeFilter()
{
    _search->search(_form->conditions(), _form->showResigned());
    _search->applyResults(_form->inSearchMode());
}

// Empty conditions match everyone, so the result is the whole loaded list, less the resigned
// unless the form shows them. That choice is read after cancelEdit, so it is the form's state
// after the reset.
void EmployeeManagementTab::_clearConditions()
{
    _form->cancelEdit();
    _search->search({}, _form->showResigned());
    _applyState();
}

void EmployeeManagementTab::_editEmployee(const Employee& employee)
{
    if (_form->inSearchMode())
        _search->clear();
    // Clearing the results above does not disturb `employee`: the panel emits a copy of the row,
    // not a reference into its lists.
    _form->edit(employee);
    _applyState();
    // The zero timer lets the current event finish first, so the scroll starts after the form and
    // panel have changed. With the tab as context, the call is dropped if the tab is gone.
    QTimer::singleShot(0, this, [this] { scrollPaging::animateToTop(scrollArea(), 500); });
}

QCoro::Task<void> EmployeeManagementTab::_saveEmployee()
{
    // The loading flag also keeps a second click from starting another save while one is waiting.
    if (_isLoading || _form->inSearchMode() || !_form->validate())
        co_return;
    QPointer<EmployeeManagementTab> self(this);
    _setLoading(true);
    try {
        co_await _form->addNewOptionsBeforeSave();
        if (!self)
            co_return;
        const QString id = _form->typedId();
        const bool editing = _form->editingEmployee().has_value();
        bool refused = false;
        // Only a new employee is checked for a taken id; an edited one would find its own record.
        // The ids are read afresh from the database, since the list in the panel may be older.
        if (!editing) {
            const QList<Employee> stored = co_await _services.database->getEmployees();
            if (!self)
                co_return;
            QStringList ids;
            for (const Employee& employee : stored)
                ids.append(employee.id);
            if (idIsTaken(ids, id)) {
                emit messageRequested(duplicateIdMessage(id), false);
                refused = true;
            }
        }
        if (!refused) {
            const Employee employee = _form->employee();
            QString message;
            bool saved = true;
            if (editing) {
                const int changed = co_await _services.database->updateEmployee(employee);
                // Zero changed rows means the record is no longer there. This counts as a failure
                // without an exception, so the form keeps its contents and no reload starts.
                if (changed == 0) {
                    saved = false;
                    message = QStringLiteral("保存失败") + QStringLiteral("未找到该员工，可能已被删除");
                } else {
                    message = QStringLiteral("员工信息更新成功");
                }
            } else {
                co_await _services.database->insertEmployee(employee);
                message = QStringLiteral("员工添加成功");
            }
            if (!self)
                co_return;
            emit messageRequested(message, saved);
            if (saved) {
                _form->cancelEdit();
                loadEmployees();
                emit employeesChanged();
            }
        }
    } catch (const std::exception& error) {
        if (!self)
            co_return;
        emit messageRequested(QStringLiteral("保存失败") + corvane::errorText(error), false);
    }
    // Also reached when the id was refused, so the user can correct it and save again.
    if (self)
        _setLoading(false);
}

QCoro::Task<void> EmployeeManagementTab::_reload()
{
    QPointer<EmployeeManagementTab> self(this);
    // The number is taken before the first wait, so it ranks reloads by their start. If reload 3
    // comes back from the pool when _reloads is already 4, its list is dropped, whichever of the
    // two finished first.
    const quint64 reload = ++_reloads;
    QList<Employee> employees = co_await _services.database->getEmployees();
    if (!self)
        co_return;
    // Measuring the texts of thousands of employees would hold the screen for longer than a
    // frame.
    auto prepare = [employees = std::move(employees), font = _search->tableFont(),
                    known = _search->measuredTexts()]() mutable {
        return EmployeeSearchPanel::prepareReload(std::move(employees), font, known);
    };
    // The font and the measured texts were read from the panel on this thread and travel inside
    // the lambda. The pool thread therefore touches no widget.
    EmployeeSearchPanel::Reload prepared = co_await _work.run(std::move(prepare));
    if (!self || reload != _reloads)
        co_return;
    // Sorted by id and filtered in one go: the table is filled once.
    _search->takeEmployees(std::move(prepared));
    // A reload replaces only the full list. The results still hold the old employees until the
    // search is repeated with the form's present conditions.
    if (_form->inSearchMode())
        _applyEmployeeFilter();
}

QCoro::Task<void> EmployeeManagementTab::_deleteEmployee(Employee employee)
{
    QPointer<EmployeeManagementTab> self(this);
    const std::optional<bool> yes =
        co_await askYesNo(this, QStringLiteral("确认删除"),
                          QStringLiteral("确定要删除员工 ") + employee.name + QStringLiteral(" 吗"),
                          QStringLiteral("确定"), theme::error);
    // A dialog closed without an answer gives an empty optional, which also differs from true.
    // Only an explicit yes goes on.
    if (!self || yes != true)
        co_return;
    try {
        const int removed = co_await _services.database->deleteEmployee(employee.id);
        if (!self)
            co_return;
        // Nothing was removed, so the lists are left alone and the other tabs are not told.
        if (removed == 0) {
            emit messageRequested(QStringLiteral("未找到该员工或删除失败"), false);
            co_return;
        }
        // Sent before the reload, so the other tabs hear of the deletion even if reading the list
        // again fails here.
        emit employeesChanged();
        co_await _reload();
        if (self)
            emit messageRequested(QStringLiteral("员工删除成功"), true);
    } catch (const std::exception& error) {
        if (self)
            emit messageRequested(QStringLiteral("删除失败") + corvane::errorText(error), false);
    }
}

QCoro::Task<void> EmployeeManagementTab::_resignEmployee(Employee employee)
{
    // The stores outlive this widget, which may be gone after any wait below.
    StorageService& storage = *_services.storage;
    DatabaseService& database = *_services.database;
    QPointer<EmployeeManagementTab> self(this);
    const std::optional<bool> yes = co_await askYesNo(this, QStringLiteral("确认离职"),
                                                      QStringLiteral("确定要将员工 ") + employee.name +
                                                          QStringLiteral(" 设置为离职状态吗？"),
                                                      QStringLiteral("确定"), theme::warning);
    if (!self || yes != true)
        co_return;
    try {
        const QString id = employee.id;
        const QString suffix = co_await database.getNextResignedIdSuffix(id);
        // The id changes with the resignation: 1001 becomes LZ1001 followed by the suffix from the
        // database.
        const QString newId = QStringLiteral("LZ") + id + suffix;
        // The tab is not checked between these two waits, as neither needs it. Once confirmed, the
        // resignation is carried through even if the tab closes; only the messages and the reload
        // are left out.
        const int changed = co_await storage.setEmployeeResigned(id, id, newId);
        if (!self)
            co_return;
        if (changed == 0) {
            emit messageRequested(QStringLiteral("未找到该员工或设置离职失败"), false);
            co_return;
        }
        emit employeesChanged();
        co_await _reload();
        if (self)
            emit messageRequested(QStringLiteral("员工已设置为离职状态"), true);
    } catch (const std::exception& error) {
        if (self)
            emit messageRequested(corvane::errorText(error), false);
    }
}
