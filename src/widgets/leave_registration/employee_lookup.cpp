// The employee lookup of the registration form: by id, by name, from a suggestion and
// from "选择员工".

#include "widgets/leave_registration/employee_lookup.h"

#include "services/employee_search.h"
#include "services/storage_service.h"
#include "utils/dialog_await.h"
#include "utils/next_frame.h"
#include "widgets/form_field.h"
#include "widgets/leave_registration/employee_selection_dialog.h"
#include "widgets/leave_registration/leave_form_card.h"
#include "widgets/leave_registration/leave_form_state.h"
#include "widgets/leave_registration/registration_form.h"
#include "widgets/leave_registration/registration_loader.h"
#include "widgets/leave_registration/registration_previews.h"

#include <QLineEdit>
#include <QPointer>

using namespace leave_registration;
using namespace employee_search;

// The base class takes the host as its parent before the shared struct is moved into the member,
// because bases are initialised first.
EmployeeLookup::EmployeeLookup(RegistrationShared shared, RegistrationForm* form,
                               RegistrationPreviews* previews, LeaveFormCard* card)
    : QObject(shared.host)
    , _shared(std::move(shared))
    , _form(form)
    , _previews(previews)
{
    // textEdited reports only the user's own typing. A text set by the program does not emit it,
    // so filling one field from the other cannot start another look-up.
    connect(card->employeeId->lineEdit(), &QLineEdit::textEdited, this, &EmployeeLookup::_onEmployeeIdTyped);
    connect(card->employeeName->lineEdit(), &QLineEdit::textEdited, this,
            &EmployeeLookup::_onEmployeeNameTyped);
    connect(card, &LeaveFormCard::employeePicked, this, &EmployeeLookup::_onEmployeePicked);
}

// A typed id or name is looked up in the employees as stored now, another desk's new
// colleague included. Each keystroke starts a look-up of its own, and one that had to wait
// for a read can end after a later one: only the newest look-up may fill the form.
void EmployeeLookup::_onEmployeeIdTyped(const QString& text)
{
    _lookUpWhenCurrent(text, &EmployeeLookup::_onEmployeeIdChanged);
}

void EmployeeLookup::_onEmployeeNameTyped(const QString& text)
{
    _lookUpWhenCurrent(text, &EmployeeLookup::_onEmployeeNameChanged);
}

void EmployeeLookup::_lookUpWhenCurrent(const QString& text, void (EmployeeLookup::*lookUp)(const QString&))
{
    // The number is raised at the keystroke itself, not when the look-up runs, so whatever is
    // still waiting is outdated at once. Typing "1" and then "12" makes generations 1 and 2; when
    // the callback for "1" arrives it compares 1 with 2 and does nothing.
    const quint64 generation = ++_lookupGeneration;
    afterNextFrame(this, [this, text, lookUp, generation] {
        _shared.loader->_whenListsCurrent([this, text, lookUp, generation] {
            // Tested after both waits, the frame and the lists, since a newer keystroke can come
            // during either.
            if (_isCurrent(generation))
                (this->*lookUp)(text);
        });
    });
}

bool EmployeeLookup::_isCurrent(quint64 generation) const
{
    return generation == _lookupGeneration;
}

void EmployeeLookup::_onEmployeePicked(const Employee& employee)
{
    // A pick counts as a look-up too, so those still pending from the typing that led to the
    // suggestion cannot overwrite it.
    const quint64 generation = ++_lookupGeneration;
    _shared.state->setText(&FormTexts::employeeId, employee.id);
    _shared.state->setText(&FormTexts::employeeName, employee.name);
    _shared.state->setText(&FormTexts::department, employee.department);
    // Copied because the callback runs after this method has returned, when the referenced
    // employee may be gone.
    const QString id = employee.id;
    afterNextFrame(this, [this, id, generation] {
        if (_isCurrent(generation))
            _onEmployeeIdChanged(id);
    });
}

void EmployeeLookup::_onEmployeeIdChanged(const QString& text)
{
    // Clearing the id empties the department but keeps the name; the member list, previews and day
    // count are not touched.
    if (text.isEmpty()) {
        _shared.state->setText(&FormTexts::department, {});
        return;
    }
    const std::optional<Employee> found = findEmployeeById(_shared.state->lists().employees(), text);
    // From here on the id as stored replaces the one typed, if an employee was found.
    const QString id = found ? found->id : text;
    if (found) {
        _shared.state->setText(&FormTexts::employeeName, found->name);
        _shared.state->setText(&FormTexts::department, found->department);
    } else {
        // The name stays for an unknown id, as it may have been typed by hand.
        _shared.state->setText(&FormTexts::department, {});
    }
    _shared.state->lookedUp(id);
    // Not awaited: the previews and the count below go ahead while the member list is still being
    // read.
    _refreshMembersAfterLookup(id, found.has_value());
    if (!found)
        return;
    _previews->_recalculateSubmitPreviewError();
    _previews->_recalculateCompensatoryPreview();
    // Days are counted only from dates and periods that pass validation.
    if (_form->_validateDateAndPeriod())
        _form->_calculateLeaveDays();
}

QCoro::Task<void> EmployeeLookup::_refreshMembersAfterLookup(QString id, bool found)
{
    // The object can be destroyed while the coroutine is suspended, so this guard has to be tested
    // before any member is used again.
    QPointer<EmployeeLookup> self(this);
    const quint64 generation = _lookupGeneration;
    std::optional<QStringList> members;
    try {
        members = co_await _shared.services.storage->getShiftFlexMembers();
    } catch (const std::exception&) {
        co_return; // the state set by the lookup stays
    }
    if (!self || !members || !_isCurrent(generation))
        co_return; // a later look-up has the form, and reads the members itself
    _shared.state->takeMembersAfterLookup(std::move(*members), id, found);
}

void EmployeeLookup::_onEmployeeNameChanged(const QString& text)
{
    const NameLookup lookup = lookupByName(_shared.state->lists().employees(), text);
    switch (lookup.kind) {
    case NameLookup::Nobody:
        // The typed name matches nobody, so an id left from an earlier match must not stay beside
        // it.
        _shared.state->setText(&FormTexts::employeeId, {});
        _shared.state->setText(&FormTexts::department, {});
        break;
    case NameLookup::One:
        // The name is not written back, which leaves the field being typed in alone.
        _takeEmployee(lookup.employees.first(), false);
        break;
    case NameLookup::Several:
        _showEmployeeSelectionDialog(lookup.employees);
        break;
    // All fields stay as they are; further typing starts a new look-up.
    case NameLookup::TooMany:
        break;
    }
}

void EmployeeLookup::_takeEmployee(const Employee& employee, bool fillName)
{
    _shared.state->setText(&FormTexts::employeeId, employee.id);
    if (fillName)
        _shared.state->setText(&FormTexts::employeeName, employee.name);
    _shared.state->setText(&FormTexts::department, employee.department);
    const QString id = employee.id;
    // The current generation is read, not raised: this step still belongs to the look-up that
    // found the employee, and a keystroke before the next frame cancels it.
    const quint64 generation = _lookupGeneration;
    afterNextFrame(this, [this, id, generation] {
        if (!_isCurrent(generation))
            return;
        _onEmployeeIdChanged(id);
        _previews->_recalculateCompensatoryPreview();
    });
}

QCoro::Task<void> EmployeeLookup::_showEmployeeSelectionDialog(QList<Employee> employees)
{
    QPointer<EmployeeLookup> self(this);
    const quint64 generation = _lookupGeneration;
    // The dialog is a child of the host and may be destroyed with it while open, hence a guarded
    // pointer that is tested before the choice is read.
    QPointer<EmployeeSelectionDialog> dialog =
        new EmployeeSelectionDialog(std::move(employees), _shared.host);
    co_await openAndAwait(dialog);
    if (!self || !dialog || !_isCurrent(generation))
        co_return;
    const std::optional<Employee> chosen = dialog->chosen();
    // Without a choice the fields keep what was typed. With one, the name is filled in too,
    // because several employees matched the typed text.
    if (chosen)
        _takeEmployee(*chosen, true);
}
