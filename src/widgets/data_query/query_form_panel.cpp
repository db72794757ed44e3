#include "widgets/data_query/query_form_panel.h"

#include "core/clock.h"
#include "services/employee_search.h"
#include "utils/dialog_await.h"
#include "widgets/busy_indicator.h"
#include "widgets/data_query/query_form_card.h"
#include "widgets/data_query/query_years_dialog.h"
#include "widgets/date_time_pickers.h"
#include "widgets/leave_registration/employee_selection_dialog.h"
#include "widgets/leave_registration/leave_registration_rules.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>

using namespace data_query;

namespace {

constexpr int kMessageMsecs = 3000;

// Sets a field's text only when it differs, so that the cursor of a field being typed in
// stays where it is.
void showText(QLineEdit* field, const QString& text)
{
    if (field->text() != text)
        field->setText(text);
}

} // namespace

QueryFormPanel::QueryFormPanel(int currentYear, QWidget* dialogParent)
    : QObject(dialogParent)
    , _currentYear(currentYear)
    , _dialogParent(dialogParent)
    , _conditions(QueryConditions::defaults(currentYear))
    , _data(std::make_shared<const QueryData>())
    , _card(new QueryFormCard(dialogParent))
{
    _connect();
}

void QueryFormPanel::_connect()
{
    QueryFormCard* form = _card;
    connect(form->employeeId, &QLineEdit::textEdited, this,
            [this](const QString& text) { _conditions.employeeIdText = text; });
    connect(form->employeeName, &QLineEdit::textEdited, this, [this](const QString& text) {
        _conditions.employeeNameText = text;
        _onEmployeeNameChanged(text);
    });
    connect(form->employeeName, &QLineEdit::returnPressed, this, [this] { _onEmployeeNameEntered(); });
    connect(form->daysCondition, &QLineEdit::textEdited, this,
            [this](const QString& text) { _conditions.daysConditionText = text; });
    connect(form->daysCondition, &QLineEdit::returnPressed, this, &QueryFormPanel::queryRequested);
    connect(form, &QueryFormCard::employeePicked, this, [this](const Employee& employee) {
        _takeEmployee(employee);
        emit queryRequested();
    });

    const QList<std::pair<QComboBox*, std::optional<QString> QueryConditions::*>> choices = {
        {form->gender, &QueryConditions::selectedGender},
        {form->department, &QueryConditions::selectedDepartment},
        {form->position, &QueryConditions::selectedPosition},
        {form->identity, &QueryConditions::selectedIdentity},
        {form->politicalStatus, &QueryConditions::selectedPoliticalStatus},
        {form->leaveType, &QueryConditions::selectedLeaveType}};
    for (const auto& [box, member] : choices) {
        connect(box, &QComboBox::activated, this, [this, box = box, member = member](int index) {
            _conditions.*member = QueryFormCard::choiceAt(box, index);
            _applyState();
        });
    }

    connect(form, &QueryFormCard::dateFieldActivated, this, [this](bool isStart) { _selectDate(isStart); });
    connect(form->strictRange, &QCheckBox::clicked, this, [this](bool on) {
        _conditions.strictRangeMatch = on;
        _applyState();
    });
    connect(form->yearFilter, &QCheckBox::clicked, this, [this](bool on) {
        _conditions.yearFilterEnabled = on;
        _applyState();
        emit yearFilterChanged();
    });
    connect(form, &QueryFormCard::yearChipRemoved, this, [this](int year) { _removeYear(year); });
    connect(form->selectYears, &QPushButton::clicked, this, [this] { _showYearSelectionDialog(); });

    connect(form->query, &QPushButton::clicked, this, &QueryFormPanel::queryRequested);
    connect(form->reset, &QPushButton::clicked, this, &QueryFormPanel::resetRequested);
    connect(form->exportResults, &QPushButton::clicked, this, &QueryFormPanel::exportResultsRequested);
    connect(form->exportAllEmployees, &QPushButton::clicked, this,
            &QueryFormPanel::exportAllEmployeesRequested);
}

void QueryFormPanel::setLoaded(std::shared_ptr<const QueryData> data, QueryFormOptions options)
{
    _data = std::move(data);
    _options = std::move(options);
    _card->setEmployees(_data->employees());
    _applyState();
}

void QueryFormPanel::resetConditions()
{
    _conditions = QueryConditions::defaults(_currentYear);
    _applyState();
}

void QueryFormPanel::setBusy(bool busy, bool hasResults)
{
    _busy = busy;
    _hasResults = hasResults;
    _applyState();
}

void QueryFormPanel::_applyState()
{
    QueryFormCard& form = *_card;
    const QueryConditions& c = _conditions;
    {
        const QSignalBlocker idBlocker(form.employeeId);
        const QSignalBlocker nameBlocker(form.employeeName);
        const QSignalBlocker daysBlocker(form.daysCondition);
        showText(form.employeeId, c.employeeIdText);
        showText(form.employeeName, c.employeeNameText);
        showText(form.daysCondition, c.daysConditionText);
    }
    const QList<std::tuple<QComboBox*, const QStringList*, const std::optional<QString>*>> choices = {
        {form.gender, &_genderOptions, &c.selectedGender},
        {form.department, &_options.departments, &c.selectedDepartment},
        {form.position, &_options.positions, &c.selectedPosition},
        {form.identity, &_options.identities, &c.selectedIdentity},
        {form.politicalStatus, &_options.politicalStatuses, &c.selectedPoliticalStatus},
        {form.leaveType, &_options.leaveTypes, &c.selectedLeaveType}};
    for (const auto& [box, options, choice] : choices) {
        const QSignalBlocker blocker(box);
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
    form.setYearChips(c.selectedYears, c.yearFilterEnabled);

    form.query->setBusy(_busy);
    form.reset->setEnabled(!_busy);
    form.exportResults->setEnabled(!_busy && _hasResults);
    form.exportAllEmployees->setEnabled(!_busy);
    form.setStatus(_statusMessage, _statusIsSuccess);
}

void QueryFormPanel::showMessage(const QString& text, bool isSuccess)
{
    _statusMessage = text;
    _statusIsSuccess = isSuccess;
    _applyState();
    emit statusChanged();
    // A newer message does not stop this timer: it empties the box whatever shows then.
    QTimer::singleShot(kMessageMsecs, this, [this] {
        _statusMessage.clear();
        _applyState();
        emit statusChanged();
    });
}

void QueryFormPanel::_onEmployeeNameChanged(const QString& text)
{
    _conditions.employeeIdText = idAfterNameChange(_data->employees(), text, _conditions.employeeIdText);
    // Only the id field changes: a keystroke pushes nothing else.
    const QSignalBlocker blocker(_card->employeeId);
    if (_card->employeeId->text() != _conditions.employeeIdText)
        _card->employeeId->setText(_conditions.employeeIdText);
}

void QueryFormPanel::_onEmployeeNameEntered()
{
    // With the list open, Enter has taken the highlighted employee (and searched) already.
    const QString text = _card->employeeName->text();
    if (text.isEmpty())
        return;
    const QList<Employee> named = employee_search::namesakes(_data->employees(), text);
    if (named.size() < 2)
        emit queryRequested();
    else
        _showEmployeeSelectionDialog(named);
}

void QueryFormPanel::_takeEmployee(const Employee& employee)
{
    _conditions.employeeIdText = employee.id;
    _conditions.employeeNameText = employee.name;
    _applyState();
}

QCoro::Task<void> QueryFormPanel::_showEmployeeSelectionDialog(QList<Employee> employees)
{
    QPointer<QueryFormPanel> self(this);
    // Deleted later than its end, so its choice can still be read.
    QPointer<EmployeeSelectionDialog> dialog =
        new EmployeeSelectionDialog(std::move(employees), _dialogParent);
    co_await openAndAwait(dialog);
    if (!self || !dialog)
        co_return;
    const std::optional<Employee> chosen = dialog->chosen();
    if (!chosen)
        co_return;
    _takeEmployee(*chosen);
    emit queryRequested();
}

QCoro::Task<void> QueryFormPanel::_selectDate(bool isStart)
{
    QPointer<QueryFormPanel> self(this);
    const std::optional<QDate> current = isStart ? _conditions.queryStartDate : _conditions.queryEndDate;
    const QDate initial = leave_registration::pickerInitialDay(current, corvane::Clock::today());
    const std::optional<QDate> picked =
        co_await pickDate(_dialogParent, initial, leave_registration::kFirstSelectableDay,
                          leave_registration::kLastSelectableDay);
    if (!self || !picked)
        co_return;
    (isStart ? _conditions.queryStartDate : _conditions.queryEndDate) = *picked;
    _applyState();
}

QCoro::Task<void> QueryFormPanel::_showYearSelectionDialog()
{
    QPointer<QueryFormPanel> self(this);
    QPointer<QueryYearsDialog> dialog =
        new QueryYearsDialog(_data->availableYears(_currentYear), _conditions.selectedYears, _dialogParent);
    const int result = co_await openAndAwait(dialog);
    if (!self || !dialog || result != QDialog::Accepted)
        co_return;
    const QList<int> chosen = dialog->chosenYears();
    _conditions.yearFilterEnabled = !chosen.isEmpty();
    _conditions.selectedYears = chosen;
    _applyState();
    emit queryRequested();
}

void QueryFormPanel::_removeYear(int year)
{
    _conditions.selectedYears.removeAll(year);
    if (_conditions.selectedYears.isEmpty())
        _conditions.yearFilterEnabled = false;
    _applyState();
    emit yearFilterChanged();
}
