/*
 * Keeps the form and the query state in step. User input is written into the state's conditions,
 * and _applyState then pushes the whole state back into the card; plain typing skips that full
 * push. Changes announced by the state take the same path to the card. Dialogs run as coroutines
 * that check after their wait whether the panel still exists before touching it. Searches are
 * requested by signal, after the conditions have been updated.
 */
#include "widgets/data_query/query_form_panel.h"

#include "services/employee_search.h"
#include "utils/dialog_await.h"
#include "widgets/busy_indicator.h"
#include "widgets/data_query/query_form_card.h"
#include "widgets/data_query/query_years_dialog.h"
#include "widgets/date_time_pickers.h"
#include "widgets/form_field.h"
#include "widgets/leave_registration/employee_selection_dialog.h"
#include "widgets/leave_registration/leave_registration_rules.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>

#include <utility>

using namespace data_query;

// Panel and card both become children of dialogParent and are deleted with it. The state is only
// pointed to, so it has to stay alive as long as the panel is used. The closing _applyState shows
// the initial state without waiting for a signal.
QueryFormPanel::QueryFormPanel(QueryState* state, corvane::Clock clock, QWidget* dialogParent)
    : QObject(dialogParent)
    , _state(state)
    , _clock(std::move(clock))
    , _dialogParent(dialogParent)
    , _card(new QueryFormCard(dialogParent))
{
    _connect();
    // The buttons follow the busy state and the results, the box the status.
    connect(_state, &QueryState::resultsChanged, this, &QueryFormPanel::_applyState);
    connect(_state, &QueryState::busyChanged, this, &QueryFormPanel::_applyState);
    connect(_state, &QueryState::statusChanged, this, &QueryFormPanel::_applyState);
    _applyState();
}

// Listens to textEdited, activated and clicked, which Qt emits for user actions but not for
// setText, setCurrentIndex or setChecked. Pushes from _applyState therefore do not come back as
// edits.
void QueryFormPanel::_connect()
{
    QueryFormCard* form = _card;
    connect(form->employeeId, &QLineEdit::textEdited, this,
            [this](const QString& text) { _state->conditions().employeeIdText = text; });
    connect(form->employeeName, &QLineEdit::textEdited, this, [this](const QString& text) {
        _state->conditions().employeeNameText = text;
        _onEmployeeNameChanged(text);
    });
    connect(form->employeeName, &QLineEdit::returnPressed, this, [this] { _onEmployeeNameEntered(); });
    connect(form->daysCondition, &QLineEdit::textEdited, this,
            [this](const QString& text) { _state->conditions().daysConditionText = text; });
    connect(form->daysCondition, &QLineEdit::returnPressed, this, &QueryFormPanel::queryRequested);
    // The employee is stored first, so whoever handles the request already finds the new id and
    // name in the conditions.
    connect(form, &QueryFormCard::employeePicked, this, [this](const Employee& employee) {
        _takeEmployee(employee);
        emit queryRequested();
    });

    // Pairs each box with the condition it edits, so one handler serves them all. _applyState has
    // a matching list, and a new drop-down needs an entry in both.
    const QList<std::pair<QComboBox*, std::optional<QString> QueryConditions::*>> choices = {
        {form->gender, &QueryConditions::selectedGender},
        {form->department, &QueryConditions::selectedDepartment},
        {form->position, &QueryConditions::selectedPosition},
        {form->identity, &QueryConditions::selectedIdentity},
        {form->politicalStatus, &QueryConditions::selectedPoliticalStatus},
        {form->leaveType, &QueryConditions::selectedLeaveType}};
    for (const auto& [box, member] : choices) {
        // Box and member pointer are captured as copies, because the list is gone by the time the
        // user picks an entry.
        connect(box, &QComboBox::activated, this, [this, box = box, member = member](int index) {
            _state->conditions().*member = QueryFormCard::choiceAt(box, index);
            _applyState();
        });
    }

    connect(form, &QueryFormCard::dateFieldActivated, this, [this](bool isStart) { _selectDate(isStart); });
    connect(form->strictRange, &QCheckBox::clicked, this, [this](bool on) {
        _state->conditions().strictRangeMatch = on;
        _applyState();
    });
    connect(form->yearFilter, &QCheckBox::clicked, this, [this](bool on) {
        _state->conditions().yearFilterEnabled = on;
        _applyState();
        // Announced last, when both the conditions and the card already show the new setting.
        _state->announceYearFilterChanged();
    });
    connect(form, &QueryFormCard::yearChipRemoved, this, [this](int year) { _removeYear(year); });
    connect(form->selectYears, &QPushButton::clicked, this, [this] { _showYearSelectionDialog(); });

    connect(form->query, &QPushButton::clicked, this, &QueryFormPanel::queryRequested);
    connect(form->reset, &QPushButton::clicked, this, &QueryFormPanel::resetRequested);
    connect(form->exportResults, &QPushButton::clicked, this, &QueryFormPanel::exportResultsRequested);
    connect(form->exportAllEmployees, &QPushButton::clicked, this,
            &QueryFormPanel::exportAllEmployeesRequested);
}

// The look-ups get their employees here because _applyState does not pass them on. The options are
// stored before the push, which fills the drop-downs from them.
void QueryFormPanel::setLoaded(QueryFormOptions options)
{
    _options = std::move(options);
    _card->setEmployees(_state->data()->employees());
    _applyState();
}

// The defaults depend on the state's current year. No search is requested here.
void QueryFormPanel::resetConditions()
{
    _state->conditions() = QueryConditions::defaults(_state->currentYear());
    _applyState();
}

void QueryFormPanel::_applyState()
{
    QueryFormCard& form = *_card;
    const QueryConditions& c = std::as_const(*_state).conditions();
    {
        // The blockers last until the inner scope closes, so the three fields emit nothing while
        // their texts are pushed.
        const QSignalBlocker idBlocker(form.employeeId);
        const QSignalBlocker nameBlocker(form.employeeName);
        const QSignalBlocker daysBlocker(form.daysCondition);
        showText(form.employeeId, c.employeeIdText);
        showText(form.employeeName, c.employeeNameText);
        showText(form.daysCondition, c.daysConditionText);
    }
    // Holds pointers to the lists and choices, which avoids copying them on each push. The gender
    // list is fixed in the panel; the others come from the last load.
    const QList<std::tuple<QComboBox*, const QStringList*, const std::optional<QString>*>> choices = {
        {form.gender, &_genderOptions, &c.selectedGender},
        {form.department, &_options.departments, &c.selectedDepartment},
        {form.position, &_options.positions, &c.selectedPosition},
        {form.identity, &_options.identities, &c.selectedIdentity},
        {form.politicalStatus, &_options.politicalStatuses, &c.selectedPoliticalStatus},
        {form.leaveType, &_options.leaveTypes, &c.selectedLeaveType}};
    for (const auto& [box, options, choice] : choices) {
        const QSignalBlocker blocker(box);
        // Options go first: setChoice searches the entries present, and a rebuild would discard a
        // choice set earlier.
        QueryFormCard::setOptions(box, *options);
        QueryFormCard::setChoice(box, *choice);
    }
    form.startDate->setText(c.queryStartDate ? c.queryStartDate->toString(QStringLiteral("yyyy-MM-dd"))
                                             : QString());
    form.endDate->setText(c.queryEndDate ? c.queryEndDate->toString(QStringLiteral("yyyy-MM-dd"))
                                         : QString());
    {
        const QSignalBlocker strictBlocker(form.strictRange);
        const QSignalBlocker yearBlocker(form.yearFilter);
        form.strictRange->setChecked(c.strictRangeMatch);
        form.yearFilter->setChecked(c.yearFilterEnabled);
    }
    // The years are passed even with the filter off; the chips are then merely hidden and reappear
    // when it is switched on again.
    form.setYearChips(c.selectedYears, c.yearFilterEnabled);

    // While busy, reset and both exports are disabled even if results exist. When idle without
    // results, only the results export is disabled.
    const bool busy = _state->isBusy();
    form.query->setBusy(busy);
    form.reset->setEnabled(!busy);
    form.exportResults->setEnabled(!busy && _state->hasResults());
    form.exportAllEmployees->setEnabled(!busy);
    form.setStatus(_state->statusMessage(), _state->statusIsSuccess());
}

// Recomputes the id condition from the employees, the typed name and the present id, so the id
// field can follow the name as it is typed.
void QueryFormPanel::_onEmployeeNameChanged(const QString& text)
{
    _state->conditions().employeeIdText =
        idAfterNameChange(_state->data()->employees(), text, _state->conditions().employeeIdText);
    // Only the id field changes: a keystroke pushes nothing else.
    const QSignalBlocker blocker(_card->employeeId);
    // setText moves the cursor to the end and clears the undo history, so it is skipped when the
    // text is already right.
    if (_card->employeeId->text() != _state->conditions().employeeIdText)
        _card->employeeId->setText(_state->conditions().employeeIdText);
}

void QueryFormPanel::_onEmployeeNameEntered()
{
    // With the list open, Enter has taken the highlighted employee (and searched) already.
    const QString text = _card->employeeName->text();
    if (text.isEmpty())
        return;
    const QList<Employee> named = employee_search::namesakes(_state->data()->employees(), text);
    // With no match or a single one the search starts directly; from two matches on, the user has
    // to say which employee is meant.
    if (named.size() < 2)
        emit queryRequested();
    else
        _showEmployeeSelectionDialog(named);
}

// Sets id and name together, so they describe the same employee. It requests no search; both
// callers do that afterwards.
void QueryFormPanel::_takeEmployee(const Employee& employee)
{
    _state->conditions().employeeIdText = employee.id;
    _state->conditions().employeeNameText = employee.name;
    _applyState();
}

// Takes the list by value because the caller's local list is gone while the coroutine is still
// waiting.
QCoro::Task<void> QueryFormPanel::_showEmployeeSelectionDialog(QList<Employee> employees)
{
    // Becomes null if the panel is destroyed during the wait, so it must be checked before any
    // member is used again.
    QPointer<QueryFormPanel> self(this);
    // Deleted later than its end, so its choice can still be read.
    QPointer<EmployeeSelectionDialog> dialog =
        new EmployeeSelectionDialog(std::move(employees), _dialogParent);
    co_await openAndAwait(dialog);
    if (!self || !dialog)
        co_return;
    const std::optional<Employee> chosen = dialog->chosen();
    // Closing the dialog without a choice leaves the conditions alone and starts no search.
    if (!chosen)
        co_return;
    _takeEmployee(*chosen);
    emit queryRequested();
}

QCoro::Task<void> QueryFormPanel::_selectDate(bool isStart)
{
    QPointer<QueryFormPanel> self(this);
    const std::optional<QDate> current =
        isStart ? _state->conditions().queryStartDate : _state->conditions().queryEndDate;
    const QDate initial = leave_registration::pickerInitialDay(current, _clock.today());
    const std::optional<QDate> picked =
        co_await pickDate(_dialogParent, initial, leave_registration::kFirstSelectableDay,
                          leave_registration::kLastSelectableDay);
    // A cancelled picker keeps the earlier date. A picked one is stored and shown, but no search
    // is requested.
    if (!self || !picked)
        co_return;
    (isStart ? _state->conditions().queryStartDate : _state->conditions().queryEndDate) = *picked;
    _applyState();
}

QCoro::Task<void> QueryFormPanel::_showYearSelectionDialog()
{
    QPointer<QueryFormPanel> self(this);
    QPointer<QueryYearsDialog> dialog =
        new QueryYearsDialog(_state->availableYears(), _state->conditions().selectedYears, _dialogParent);
    const int result = co_await openAndAwait(dialog);
    if (!self || !dialog || result != QDialog::Accepted)
        co_return;
    const QList<int> chosen = dialog->chosenYears();
    // Accepting with no year selected switches the filter off; accepting with 2023 and 2024
    // selected switches it on, even if it was off before.
    _state->conditions().yearFilterEnabled = !chosen.isEmpty();
    _state->conditions().selectedYears = chosen;
    _applyState();
    emit queryRequested();
}

void QueryFormPanel::_removeYear(int year)
{
    _state->conditions().selectedYears.removeAll(year);
    // Removing 2024 from a list of just 2024 also switches the filter off, and the push below
    // hides the chip row. With 2023 left over, the filter stays as it was.
    if (_state->conditions().selectedYears.isEmpty())
        _state->conditions().yearFilterEnabled = false;
    _applyState();
    _state->announceYearFilterChanged();
}
