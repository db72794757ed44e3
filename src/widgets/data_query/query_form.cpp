// The query form of the data-query tab: its fields, the employee look-up, the pickers, the
// year dialog, the search and the reset.

#include "widgets/data_query_tab.h"

#include "core/clock.h"
#include "core/errors.h"
#include "services/employee_search.h"
#include "utils/dialog_await.h"
#include "widgets/busy_indicator.h"
#include "widgets/data_query/query_form_card.h"
#include "widgets/data_query/query_years_dialog.h"
#include "widgets/date_time_pickers.h"
#include "widgets/leave_registration/employee_selection_dialog.h"
#include "widgets/leave_registration/leave_registration_rules.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>

using namespace data_query;

// Wires the form to _conditions, which the search reads instead of the widgets. textEdited,
// activated and clicked report user actions and not setText or setChecked, so writing conditions
// back into the fields does not re-enter these handlers.
void DataQueryTab::_connectForm()
{
    QueryFormCard* form = _form;
    connect(form->employeeId, &QLineEdit::textEdited, this,
            [this](const QString& text) { _conditions.employeeIdText = text; });
    // The name is stored first, then the id is derived from it. The link is one-way: editing the
    // id above leaves the name alone.
    connect(form->employeeName, &QLineEdit::textEdited, this, [this](const QString& text) {
        _conditions.employeeNameText = text;
        _onEmployeeNameChanged(text);
    });
    connect(form->employeeName, &QLineEdit::returnPressed, this, [this] { _onEmployeeNameEntered(); });
    connect(form->daysCondition, &QLineEdit::textEdited, this,
            [this](const QString& text) { _conditions.daysConditionText = text; });
    connect(form->daysCondition, &QLineEdit::returnPressed, this, [this] { _performQuery(); });
    // A pick names one employee exactly, so it searches at once, without the namesake check that
    // Enter goes through.
    connect(form, &QueryFormCard::employeePicked, this, [this](const Employee& employee) {
        _takeEmployee(employee);
        _performQuery();
    });

    // Pairs each drop-down with the condition it sets, so one handler serves them all; a further
    // drop-down needs only a further row.
    const QList<std::pair<QComboBox*, std::optional<QString> QueryConditions::*>> choices = {
        {form->gender, &QueryConditions::selectedGender},
        {form->department, &QueryConditions::selectedDepartment},
        {form->position, &QueryConditions::selectedPosition},
        {form->identity, &QueryConditions::selectedIdentity},
        {form->politicalStatus, &QueryConditions::selectedPoliticalStatus},
        {form->leaveType, &QueryConditions::selectedLeaveType}};
    for (const auto& [box, member] : choices) {
        // box and member are copied into the handler because the list they come from ends with
        // this function.
        connect(box, &QComboBox::activated, this, [this, box = box, member = member](int index) {
            _conditions.*member = QueryFormCard::choiceAt(box, index);
            // Only the form is brought up to date; the results stay until a search is started.
            _applyState();
        });
    }

    connect(form, &QueryFormCard::dateFieldActivated, this, [this](bool isStart) { _selectDate(isStart); });
    connect(form->strictRange, &QCheckBox::clicked, this, [this](bool on) {
        _conditions.strictRangeMatch = on;
        _applyState();
    });
    // Unlike the strict range box above, this one also schedules the statistics, as _removeYear
    // does.
    connect(form->yearFilter, &QCheckBox::clicked, this, [this](bool on) {
        _conditions.yearFilterEnabled = on;
        _applyState();
        _scheduleStatistics(true);
    });
    connect(form, &QueryFormCard::yearChipRemoved, this, [this](int year) { _removeYear(year); });
    connect(form->selectYears, &QPushButton::clicked, this, [this] { _showYearSelectionDialog(); });

    connect(form->query, &QPushButton::clicked, this, [this] { _performQuery(); });
    connect(form->reset, &QPushButton::clicked, this, [this] { _clearQuery(); });
    connect(form->exportResults, &QPushButton::clicked, this, &DataQueryTab::exportQueryResultsRequested);
    connect(form->exportAllEmployees, &QPushButton::clicked, this,
            &DataQueryTab::exportAllEmployeesRequested);
}

// Searches the loaded data by _conditions, sorts the matches, then shows them with a message. An
// exception from any of these steps becomes a failure message instead of leaving the signal
// handler.
void DataQueryTab::_performQuery()
{
    try {
        SearchOutcome outcome = performSearch(*_data, _conditions);
        // Returns before _setResults, so dates in the wrong order leave the earlier results on
        // show.
        if (outcome.kind == SearchOutcome::DateOrderError) {
            _showMessage(outcome.message(), false);
            return;
        }
        // Sorted by the column and direction in force, so a new search keeps the order already
        // chosen.
        sortResults(*_data, outcome.results, _sortColumnIndex, _sortAscending);
        // Taken while outcome is still whole, before its results are moved out.
        const QString message = outcome.message();
        _setResults(std::move(outcome.results));
        _showMessage(message, outcome.isSuccess());
    } catch (const std::exception& error) {
        _showMessage(QStringLiteral("查询失败：") + corvane::errorText(error), false);
    }
}

void DataQueryTab::_onEmployeeNameChanged(const QString& text)
{
    _conditions.employeeIdText = idAfterNameChange(_data->employees(), text, _conditions.employeeIdText);
    // Only the id field changes: a keystroke pushes nothing else.
    const QSignalBlocker blocker(_form->employeeId);
    // An equal id is not set again, since setText moves the cursor to the end and clears the undo
    // history.
    if (_form->employeeId->text() != _conditions.employeeIdText)
        _form->employeeId->setText(_conditions.employeeIdText);
}

void DataQueryTab::_onEmployeeNameEntered()
{
    // With the list open, Enter has taken the highlighted employee (and searched) already.
    const QString text = _form->employeeName->text();
    if (text.isEmpty())
        return;
    const QList<Employee> named = employee_search::namesakes(_data->employees(), text);
    // With no match or one match there is nothing to choose, so the search runs on the text as
    // typed. Two employees of the same name need the dialog, which settles the id.
    if (named.size() < 2)
        _performQuery();
    else
        _showEmployeeSelectionDialog(named);
}

// Sets id and name together, so the two fields describe the same person. It does not search; its
// callers do that next.
void DataQueryTab::_takeEmployee(const Employee& employee)
{
    _conditions.employeeIdText = employee.id;
    _conditions.employeeNameText = employee.name;
    _applyState();
}

QCoro::Task<void> DataQueryTab::_showEmployeeSelectionDialog(QList<Employee> employees)
{
    // The employees come by value because the caller's list is gone once this coroutine suspends.
    // The dialog is a child of the tab, so destroying the tab clears both pointers.
    QPointer<DataQueryTab> self(this);
    // Deleted later than its end, so its choice can still be read.
    QPointer<EmployeeSelectionDialog> dialog = new EmployeeSelectionDialog(std::move(employees), this);
    co_await openAndAwait(dialog);
    if (!self || !dialog)
        co_return;
    // A dialog closed without a choice leaves the conditions as they were and starts no search.
    const std::optional<Employee> chosen = dialog->chosen();
    if (!chosen)
        co_return;
    _takeEmployee(*chosen);
    _performQuery();
}

QCoro::Task<void> DataQueryTab::_selectDate(bool isStart)
{
    QPointer<DataQueryTab> self(this);
    // The same isStart flag picks the field read here and the one written after the wait.
    const std::optional<QDate> current = isStart ? _conditions.queryStartDate : _conditions.queryEndDate;
    const QDate initial = leave_registration::pickerInitialDay(current, corvane::Clock::today());
    const std::optional<QDate> picked = co_await pickDate(
        this, initial, leave_registration::kFirstSelectableDay, leave_registration::kLastSelectableDay);
    // A cancelled picker keeps the earlier date.
    if (!self || !picked)
        co_return;
    (isStart ? _conditions.queryStartDate : _conditions.queryEndDate) = *picked;
    // No search follows, and the order of the two dates is not checked here; _performQuery reports
    // a wrong order when it runs.
    _applyState();
}

QCoro::Task<void> DataQueryTab::_showYearSelectionDialog()
{
    QPointer<DataQueryTab> self(this);
    QPointer<QueryYearsDialog> dialog =
        new QueryYearsDialog(_getAvailableYears(), _conditions.selectedYears, this);
    const int result = co_await openAndAwait(dialog);
    if (!self || !dialog || result != QDialog::Accepted)
        co_return;
    const QList<int> chosen = dialog->chosenYears();
    // Confirming decides the filter too: choosing 2023 turns it on even if its box was unticked,
    // and confirming with no year turns it off.
    _conditions.yearFilterEnabled = !chosen.isEmpty();
    _conditions.selectedYears = chosen;
    _applyState();
    // Searches at once, unlike _removeYear, which leaves the results as they are.
    _performQuery();
}

void DataQueryTab::_removeYear(int year)
{
    _conditions.selectedYears.removeAll(year);
    // Taking 2023 out of a list that holds only 2023 empties it, and the filter is switched off
    // with it.
    if (_conditions.selectedYears.isEmpty())
        _conditions.yearFilterEnabled = false;
    _applyState();
    _scheduleStatistics(true);
}

void DataQueryTab::_clearQuery()
{
    // The sort, the status box and the export choices stay.
    _conditions = QueryConditions::defaults(_currentYear);
    // Clears the shown results without running a search on the restored defaults.
    _setResults({});
}
