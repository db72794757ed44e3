// The submission of the registration form: the checks of the form, then the save with the
// checks of stored records (services/registration_save.h).

#include "widgets/busy_guard.h"
#include "widgets/leave_registration_tab.h"

#include "core/clock.h"
#include "core/errors.h"
#include "core/text.h"
#include "services/compensatory_balance.h"
#include "services/registration_save.h"
#include "services/storage_service.h"
#include "widgets/common_widgets.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>

using namespace leave_registration;
using namespace registration;
using namespace employee_search;
using namespace compensatory_balance;
using namespace own_records;

QCoro::Task<void> LeaveRegistrationTab::_submitLeaveApplication()
{
    // One submission at a time, whatever other operation clears the busy flag meanwhile.
    if (_state.isSubmitting())
        co_return;
    if (!_validateForm())
        co_return;
    if (!_state.startDate() || !_state.endDate()) {
        _showMessage(kDatesRequired, false);
        co_return;
    }
    if (!_state.selectedLeaveType()) {
        _showMessage(kLeaveTypeRequired, false);
        co_return;
    }
    QPointer<LeaveRegistrationTab> self(this);
    const BusyGuard busy(this, [this](bool on) {
        _state.setSubmitting(on);
        _setBusy(on);
    });
    try {
        co_await _submitChecked();
    } catch (const std::exception& error) {
        if (self)
            _showMessage(kSubmitFailedPrefix + corvane::errorText(error), false);
    }
}

QCoro::Task<void> LeaveRegistrationTab::_submitChecked()
{
    QPointer<LeaveRegistrationTab> self(this);
    // The form as the clerk submitted it: it may be cleared while the lists are read again
    // or the save below runs.
    const QString typedText = _employeeIdEdit->text();
    const QString typedId = corvane::trimText(typedText);
    const QString typedName = corvane::trimText(_employeeNameEdit->text());
    const bool departmentBlank = corvane::trimText(_departmentEdit->text()).isEmpty();
    const LeaveDraft draft = _state.draft(_leaveDaysEdit->text(), _reasonEdit->toPlainText());
    const std::optional<LeaveRecord> edited =
        _state.isEditMode() ? _state.editingRecord() : std::optional<LeaveRecord>();
    const std::optional<QString> editedId = _state.editedId();
    const bool shiftFlexActive = _state.isShiftFlexActiveForCurrent(typedText);
    // The employee and the entitlements are checked as stored now.
    co_await _bringListsUpToDate();
    if (!self)
        co_return;
    const std::optional<Employee> found = findEmployeeById(_state.employees(), typedId);
    if (!found) {
        _showMessage(kUnknownEmployeeId, false);
        co_return;
    }
    const Employee employee = *found;
    if (departmentBlank) {
        _showMessage(kDepartmentMissing, false);
        co_return;
    }
    if (crossYearRefused(draft.isRevocation, shiftFlexActive, draft.leaveType, draft.span.startDate,
                         draft.span.endDate)) {
        _showMessage(kCrossYearRefused, false);
        co_return;
    }
    if (!draft.isRevocation && draft.leaveType == kParentalLeave) {
        const Owner typed{typedId, typedName};
        const Verdict verdict = parentalWindowVerdict(_state.parentalLeaveInfos(), typed,
                                                      draft.span.startDate, draft.span.endDate);
        if (verdict.kind == Verdict::Refuse) {
            _showMessage(verdict.message, false);
            co_return;
        }
        if (verdict.kind == Verdict::Notice)
            _showMessage(verdict.message, true);
    }

    RegistrationSave save;
    save.employee = employee;
    save.draft = draft;
    save.edited = edited;
    save.editedId = editedId;
    save.editor = _services.session->currentUser().value_or(QString());
    save.today = _services.today();
    if (!draft.isRevocation && draft.leaveType == kCompensatoryLeave) {
        // The overtime list is no one's to race for; the records that take from the balance
        // are read again inside the save.
        save.earnedCompensatory =
            co_await storedEarnedCompensatoryDays(*_services.storage, Owner{employee.id, employee.name},
                                                  OvertimeMatch::IdOrName, balanceWindow(save.today));
        if (!self)
            co_return;
    }
    save.now = _services.clock.now();
    SaveOutcome outcome = co_await saveRegistration(*_services.database, save);
    if (!self)
        co_return;
    if (outcome.kind == SaveOutcome::BeyondBalance) {
        const std::optional<bool> answer = co_await CommonWidgets::showConfirmDialog(this);
        if (!self || !answer.value_or(false))
            co_return;
        // Checked again as a whole: another clerk may have registered meanwhile.
        save.beyondBalanceConfirmed = true;
        save.now = _services.clock.now();
        outcome = co_await saveRegistration(*_services.database, save);
        if (!self)
            co_return;
    }
    switch (outcome.kind) {
    case SaveOutcome::Saved:
        break;
    case SaveOutcome::Refused:
        _showMessage(outcome.message, false);
        co_return;
    case SaveOutcome::Unchanged:
        _showMessage(kUnchanged, true);
        _state.leaveEditMode();
        _applyState();
        co_return;
    case SaveOutcome::BeyondBalance: // not given once confirmed
        co_return;
    case SaveOutcome::EditedRecordGone:
        // Deleted meanwhile: the clerk's change must not vanish as a success.
        _showMessage(kEditedRecordGone, false);
        co_return;
    }
    co_await _finishSaved(
        savedMessage(submissionCase(save.editedId.has_value(), draft.isRevocation), draft.isRevocation));
}

QCoro::Task<void> LeaveRegistrationTab::_finishSaved(QString message)
{
    QPointer<LeaveRegistrationTab> self(this);
    _clearForm();
    _showMessage(message, true);
    co_await _loadTodayRecords();
    if (self)
        _loadData();
}
