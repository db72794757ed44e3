// The submission of the registration form: its checks, the quota, balance and revocation
// rules, and the save.

#include "widgets/busy_guard.h"
#include "widgets/leave_registration_tab.h"

#include "core/clock.h"
#include "core/errors.h"
#include "core/text.h"
#include "services/compensatory_balance.h"
#include "services/leave_calculation_service.h"
#include "services/own_records.h"
#include "services/storage_service.h"
#include "widgets/common_widgets.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>

using namespace leave_registration;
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
    const QString typedId = corvane::trimText(_employeeIdEdit->text());
    const std::optional<Employee> found = findEmployeeById(_state.employees(), typedId);
    if (!found) {
        _showMessage(kUnknownEmployeeId, false);
        co_return;
    }
    const Employee employee = *found;
    if (corvane::trimText(_departmentEdit->text()).isEmpty()) {
        _showMessage(kDepartmentMissing, false);
        co_return;
    }
    const LeaveDraft draft = _state.draft(_leaveDaysEdit->text(), _reasonEdit->toPlainText());
    if (crossYearRefused(draft.isRevocation, _state.isShiftFlexActiveForCurrent(_employeeIdEdit->text()),
                         draft.leaveType, draft.span.startDate, draft.span.endDate)) {
        _showMessage(kCrossYearRefused, false);
        co_return;
    }
    if (!draft.isRevocation && draft.leaveType == kParentalLeave) {
        const Owner typed{typedId, corvane::trimText(_employeeNameEdit->text())};
        const Verdict verdict = parentalWindowVerdict(_state.parentalLeaveInfos(), typed,
                                                      draft.span.startDate, draft.span.endDate);
        if (verdict.kind == Verdict::Refuse) {
            _showMessage(verdict.message, false);
            co_return;
        }
        if (verdict.kind == Verdict::Notice)
            _showMessage(verdict.message, true);
    }

    // The record as it was when the clerk submitted: the form may be cleared while the
    // reads below run.
    const std::optional<LeaveRecord> edited =
        _state.isEditMode() ? _state.editingRecord() : std::optional<LeaveRecord>();
    const std::optional<QString> skipId = _state.editedId();
    const bool editing = skipId.has_value();
    const Owner owner{employee.id, employee.name};
    const QList<LeaveRecord> own =
        co_await ownLeaveRecords(*_services.database, owner, ownRecordsQuery(owner));
    if (!self)
        co_return;
    if (const auto conflict = findConflict(own, draft.span, draft.isRevocation, skipId)) {
        _showMessage(conflictMessage(*conflict, draft.isRevocation), false);
        co_return;
    }

    const SubmissionCase which = submissionCase(editing, draft.isRevocation);
    if (which == SubmissionCase::Edit && editUnchanged(*edited, employee, draft)) {
        _showMessage(kUnchanged, true);
        _state.leaveEditMode();
        _applyState();
        co_return;
    }
    if (!draft.isRevocation && draft.leaveType == kCompensatoryLeave) {
        const bool goOn = co_await _compensatoryCheck(employee, draft.days, skipId);
        if (!self || !goOn)
            co_return;
    }
    if (!draft.isRevocation && draft.leaveType == kAnnualLeave) {
        const AnnualLeaveStats stats = co_await LeaveCalculationService::calculateEmployeeAnnualLeaveStats(
            *_services.database, employee.id, draft.span.startDate.year());
        if (!self)
            co_return;
        if (const auto refusal = annualQuotaRefusal(stats, draft.days, skipId)) {
            _showMessage(*refusal, false);
            co_return;
        }
    }
    if (draft.isRevocation) {
        // The own records just read are the ones the target is chosen from.
        const std::optional<LeaveRecord> target = revocationTarget(own, draft.leaveType);
        if (!target) {
            _showMessage(noRevocationTargetMessage(draft.leaveType), false);
            co_return;
        }
        if (!revocationFits(draft.span, *target)) {
            _showMessage(revocationBoundsMessage(*target), false);
            co_return;
        }
    }

    const QString editor = _services.session->currentUser().value_or(QString());
    if (which == SubmissionCase::Edit) {
        const int changed = co_await _services.storage->updateLeaveRecord(
            buildEditedRecord(draft, employee, *skipId), editor);
        if (!self)
            co_return;
        if (changed == 0) {
            // Deleted meanwhile: the clerk's change must not vanish as a success.
            _showMessage(kEditedRecordGone, false);
            co_return;
        }
    } else {
        co_await _services.storage->addLeaveRecord(buildNewRecord(draft, employee, editor, _services.now()));
        if (!self)
            co_return;
    }
    co_await _finishSaved(savedMessage(which, draft.isRevocation));
}

QCoro::Task<bool> LeaveRegistrationTab::_compensatoryCheck(Employee employee, double days,
                                                           std::optional<QString> skipId)
{
    QPointer<LeaveRegistrationTab> self(this);
    const QDate today = _services.today();
    const Owner owner{employee.id, employee.name};
    const StoredBalance balance =
        co_await storedBalance(*_services.storage, owner, OvertimeMatch::IdOrName, balanceWindow(today),
                               ownRecordsQuery(owner, kCompensatoryLeave, today.year() - 1, today.year()));
    if (!self)
        co_return false;
    if (!exceedsBalance(days, balance.earned - signedDaysSum(balance.taken, skipId)))
        co_return true;
    const std::optional<bool> answer = co_await CommonWidgets::showConfirmDialog(this);
    co_return self&& answer.value_or(false);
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
