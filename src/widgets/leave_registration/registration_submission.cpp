// The submission of the registration form: the checks of the form, then the save with the
// checks of stored records (services/registration_save.h).

#include "widgets/leave_registration/registration_submission.h"

#include "core/clock.h"
#include "core/errors.h"
#include "core/text.h"
#include "services/compensatory_balance.h"
#include "services/registration_save.h"
#include "services/storage_service.h"
#include "widgets/busy_guard.h"
#include "widgets/common_widgets.h"
#include "widgets/leave_registration/leave_form_card.h"
#include "widgets/leave_registration/leave_form_state.h"
#include "widgets/leave_registration/registration_form.h"
#include "widgets/leave_registration/registration_loader.h"
#include "widgets/leave_registration/today_records_panel.h"

#include <QPointer>
#include <QPushButton>

using namespace leave_registration;
using namespace registration;
using namespace employee_search;
using namespace compensatory_balance;
using namespace own_records;

// The host becomes the parent before the shared struct is moved into the member, since base
// classes are initialised first. The card is needed only for the connection and is not kept.
RegistrationSubmission::RegistrationSubmission(RegistrationShared shared, RegistrationForm* form,
                                               TodayRecordsPanel* todayRecords, LeaveFormCard* card)
    : QObject(shared.host)
    , _shared(std::move(shared))
    , _form(form)
    , _todayRecords(todayRecords)
{
    connect(card->submit, &QPushButton::clicked, this, [this] { _submitLeaveApplication(); });
}

QCoro::Task<void> RegistrationSubmission::_submitLeaveApplication()
{
    // One submission at a time, whatever other operation clears the busy flag meanwhile.
    if (_shared.status->isSubmitting())
        co_return;
    // Runs without an await, as do the checks after it, so no second click can be handled between
    // the submitting check above and the guard that raises the flag.
    if (!_form->_validateForm())
        co_return;
    if (!_shared.state->startDate() || !_shared.state->endDate()) {
        _shared.status->_showMessage(kDatesRequired, false);
        co_return;
    }
    if (!_shared.state->selectedLeaveType()) {
        _shared.status->_showMessage(kLeaveTypeRequired, false);
        co_return;
    }
    QPointer<RegistrationSubmission> self(this);
    // Lives in the coroutine's frame, so both flags stay up through the confirm dialog and the
    // reload of today's records, and drop however the submission ends, by an early return or an
    // exception.
    const BusyGuard busy(this, [this](bool on) {
        _shared.status->setSubmitting(on);
        _shared.status->setBusy(on);
    });
    try {
        co_await _submitChecked();
    } catch (const std::exception& error) {
        if (self)
            _shared.status->_showMessage(kSubmitFailedPrefix + corvane::errorText(error), false);
    }
}

// Takes a snapshot of the form, refreshes the lists, refuses what the lists or the dates rule out,
// and then saves. A refusal shows its message and returns with the form left as it is. Exceptions
// pass to the caller, which shows them.
QCoro::Task<void> RegistrationSubmission::_submitChecked()
{
    QPointer<RegistrationSubmission> self(this);
    // The form as the clerk submitted it: it may be cleared while the lists are read again
    // or the save below runs.
    const FormTexts texts = _shared.state->texts();
    const QString typedId = corvane::trimText(texts.employeeId);
    const QString typedName = corvane::trimText(texts.employeeName);
    const bool departmentBlank = corvane::trimText(texts.department).isEmpty();
    const LeaveDraft draft = leaveDraft(*_shared.state);
    // A record counts as edited only in edit mode; otherwise the save gets none. Both this and the
    // id belong to the snapshot, because edit mode may end during the awaits below.
    const std::optional<LeaveRecord> edited =
        _shared.state->isEditMode() ? _shared.state->editingRecord() : std::optional<LeaveRecord>();
    const std::optional<QString> editedId = _shared.state->editedId();
    const bool shiftFlexActive = isShiftFlexActiveForCurrent(*_shared.state);
    // The employee and the entitlements are checked as stored now.
    co_await _shared.loader->_bringListsUpToDate();
    if (!self)
        co_return;
    // A failed refresh has thrown before this point, so a submission never goes on with lists that
    // could not be checked, unlike _whenListsCurrent, which carries on with those at hand.
    const std::optional<Employee> found = findEmployeeById(_shared.state->lists().employees(), typedId);
    if (!found) {
        _shared.status->_showMessage(kUnknownEmployeeId, false);
        co_return;
    }
    const Employee employee = *found;
    // Known since the snapshot but tested only now, so that an unknown employee id is reported
    // first.
    if (departmentBlank) {
        _shared.status->_showMessage(kDepartmentMissing, false);
        co_return;
    }
    if (crossYearRefused(draft.isRevocation, shiftFlexActive, draft.leaveType, draft.span.startDate,
                         draft.span.endDate)) {
        _shared.status->_showMessage(kCrossYearRefused, false);
        co_return;
    }
    // Revocations skip this check. A refusal ends the submission, while a notice is only shown and
    // the save goes ahead, so its text may soon give way to the message of the outcome.
    if (!draft.isRevocation && draft.leaveType == kParentalLeave) {
        const Owner typed{typedId, typedName};
        const Verdict verdict = parentalWindowVerdict(_shared.state->lists().parentalLeaveInfos(), typed,
                                                      draft.span.startDate, draft.span.endDate);
        if (verdict.kind == Verdict::Refuse) {
            _shared.status->_showMessage(verdict.message, false);
            co_return;
        }
        if (verdict.kind == Verdict::Notice)
            _shared.status->_showMessage(verdict.message, true);
    }

    RegistrationSave save;
    save.employee = employee;
    save.draft = draft;
    save.edited = edited;
    save.editedId = editedId;
    save.editor = _shared.services.session->currentUser().value_or(QString());
    // Read once, so the balance window below and the save work with the same day even if midnight
    // passes during the await.
    save.today = _shared.services.today();
    // Only a new claim on the balance needs the earned days; a revocation or another leave type
    // leaves the field at its default. The owner is the employee as found in the lists, not the
    // name the clerk typed.
    if (!draft.isRevocation && draft.leaveType == kCompensatoryLeave) {
        // The overtime list is no one's to race for; the records that take from the balance
        // are read again inside the save.
        save.earnedCompensatory = co_await storedEarnedCompensatoryDays(
            *_shared.services.storage, Owner{employee.id, employee.name}, OvertimeMatch::IdOrName,
            balanceWindow(save.today));
        if (!self)
            co_return;
    }
    save.now = _shared.services.clock.now();
    SaveOutcome outcome = co_await saveRegistration(*_shared.services.database, save);
    if (!self)
        co_return;
    if (outcome.kind == SaveOutcome::BeyondBalance) {
        const std::optional<bool> answer = co_await CommonWidgets::showConfirmDialog(_shared.host);
        // A dialog closed without an answer counts as no. The submission then ends without a
        // message, and the form keeps its content for another try.
        if (!self || !answer.value_or(false))
            co_return;
        // Checked again as a whole: another clerk may have registered meanwhile.
        save.beyondBalanceConfirmed = true;
        // The dialog may have stood open for a while, so the time is taken again for the second
        // attempt.
        save.now = _shared.services.clock.now();
        outcome = co_await saveRegistration(*_shared.services.database, save);
        if (!self)
            co_return;
    }
    // Only a saved record leaves the switch and reaches _finishSaved. The other outcomes return
    // here, so the form is not cleared and the clerk's entries are not lost.
    switch (outcome.kind) {
    case SaveOutcome::Saved:
        break;
    case SaveOutcome::Refused:
        _shared.status->_showMessage(outcome.message, false);
        co_return;
    // Nothing was written, so this is shown as a notice rather than an error, and today's records
    // need no reload.
    case SaveOutcome::Unchanged:
        _shared.status->_showMessage(kUnchanged, true);
        _shared.state->leaveEditMode();
        co_return;
    case SaveOutcome::BeyondBalance: // not given once confirmed
        co_return;
    case SaveOutcome::EditedRecordGone:
        // Deleted meanwhile: the clerk's change must not vanish as a success.
        _shared.status->_showMessage(kEditedRecordGone, false);
        co_return;
    }
    // The message is built from the snapshot, not the state, which may have changed during the
    // save. An edited id tells a changed record from a new one.
    co_await _finishSaved(
        savedMessage(submissionCase(save.editedId.has_value(), draft.isRevocation), draft.isRevocation));
}

QCoro::Task<void> RegistrationSubmission::_finishSaved(QString message)
{
    QPointer<RegistrationSubmission> self(this);
    // Done before the first await, so the saved entries are gone from the form while the records
    // are still loading.
    _form->_clearForm();
    _shared.status->_showMessage(message, true);
    co_await _todayRecords->_loadTodayRecords();
    // Started without being awaited: _loadData reports its own failures and has its own busy
    // guard, so the submission can end while the lists are still being read.
    if (self)
        _shared.loader->_loadData();
}
