// Today's records of the registration tab, loading a record for editing, clearing the
// form and deleting a record.

#include "widgets/busy_guard.h"
#include "widgets/leave_registration_tab.h"

#include "core/clock.h"
#include "core/console.h"
#include "core/errors.h"
#include "services/database_service.h"
#include "services/shift_flex_members.h"
#include "services/storage_service.h"
#include "utils/next_frame.h"
#include "widgets/form_field.h"
#include "widgets/leave_registration/leave_form_card.h"
#include "widgets/scroll_paging.h"
#include "widgets/theme.h"
#include "widgets/yes_no_dialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>

using namespace leave_registration;
using namespace shift_flex;

// The coroutine takes `self` as a parameter, not a capture: a parameter is kept in the coroutine's
// frame, while captures would go with the temporary lambda at the first wait. The signal also
// follows a failed load, as _loadTodayRecords catches and logs the error.
void LeaveRegistrationTab::refreshTodayRecords()
{
    [](QPointer<LeaveRegistrationTab> self) -> QCoro::Task<void> {
        co_await self->_loadTodayRecords();
        if (self)
            emit self->todayRecordsRefreshed();
    }(this);
}

QCoro::Task<void> LeaveRegistrationTab::_loadTodayRecords()
{
    QPointer<LeaveRegistrationTab> self(this);
    try {
        QList<LeaveRecord> records = co_await _services.database->getLeaveRecordsChangedOn(_services.today());
        if (!self)
            co_return;
        // The list is replaced whole and only after a successful read, so a failed one leaves the
        // former records on show.
        _todayRecords = std::move(records);
        _applyState();
    } catch (const std::exception& error) {
        corvane::consoleLine(kTodayRecordsFailedPrefix + corvane::errorText(error));
    }
}

void LeaveRegistrationTab::tabShown()
{
    if (!_isEditMode)
        afterNextFrame(this, [this] { refreshTodayRecords(); });
}

void LeaveRegistrationTab::editLeaveRecord(const LeaveRecord& record)
{
    _editLeaveRecord(record);
}

void LeaveRegistrationTab::_editLeaveRecord(const LeaveRecord& record)
{
    // The record is copied into the callback, as the caller's reference may be gone by the next
    // frame.
    afterNextFrame(this, [this, record] { _loadRecordForEdit(record); });
}

void LeaveRegistrationTab::_loadRecordForEdit(const LeaveRecord& record)
{
    _employeeIdEdit->setText(record.employeeId);
    _employeeNameEdit->setText(record.employeeName);
    _departmentEdit->setText(record.department);
    _leaveDaysEdit->setText(daysFieldText(record.days));
    _reasonEdit->setPlainText(record.reason);
    // Comes after the fields are filled, so a count begun before or during the filling holds an
    // outdated generation.
    _dropPendingCount();

    _isEditMode = true;
    _editingRecord = record;
    _selectedLeaveType = record.leaveType;
    _startDate = record.startDate.date();
    _endDate = record.endDate.date();
    _startPeriod = record.startPeriod;
    _endPeriod = record.endPeriod;
    _isRevocation = record.isRevoked;
    _treatAsShiftFlex = _isShiftFlexMember(record.employeeId);
    // Needs _treatAsShiftFlex from the line above, so the order of these two matters.
    _includeHolidays = includeHolidaysForEdit(record.leaveType, _rememberedIncludeHolidays(record.leaveType),
                                              _treatAsShiftFlex);
    _message = kEditLoaded;
    _isMessageSuccess = true;
    _applyState();

    // An id missing from the held list may have been stored since by another tab, so the form
    // shows at once and the stored list is read behind it.
    if (!_isShiftFlexMember(record.employeeId))
        _refreshMembersForEdit(record.employeeId);
    scrollPaging::jumpToTop(scrollArea());
    QTimer::singleShot(5000, this, [this] {
        _message.clear();
        _applyState();
    });
}

// Works behind an edit already on show: a failed read or an absent list leaves the form alone.
// Membership turns the holidays option on, but its absence does not turn it off.
QCoro::Task<void> LeaveRegistrationTab::_refreshMembersForEdit(QString employeeId)
{
    QPointer<LeaveRegistrationTab> self(this);
    std::optional<QStringList> members;
    try {
        members = co_await StorageService::getShiftFlexMembers();
    } catch (const std::exception&) {
        co_return;
    }
    if (!self || !members)
        co_return;
    _shiftFlexMemberIds = *members;
    _treatAsShiftFlex = isListedAsStored(_shiftFlexMemberIds, employeeId);
    if (_treatAsShiftFlex)
        _includeHolidays = true;
    _applyState();
}

void LeaveRegistrationTab::_dropPendingCount()
{
    ++_countGeneration;
}

void LeaveRegistrationTab::_clearForm()
{
    for (QLineEdit* field : {_employeeIdEdit, _employeeNameEdit, _departmentEdit, _leaveDaysEdit})
        field->clear();
    _reasonEdit->clear();
    _dropPendingCount();
    _selectedLeaveType.reset();
    _startDate.reset();
    _endDate.reset();
    _startPeriod = kFullDay;
    _endPeriod = kFullDay;
    _includeHolidays = false;
    _isRevocation = false;
    _treatAsShiftFlex = false;
    _editingRecord.reset();
    _isEditMode = false;
    _message.clear();
    _applyState();
    _saveIncludeHolidaysMemory();
    // The errors go a frame later, so those raised while the fields were being emptied are cleared
    // as well.
    afterNextFrame(this, [this] {
        for (FormField* field : {_form->employeeId, _form->employeeName, _form->leaveDays})
            field->setError({});
        _form->leaveTypeError->hide();
    });
}

void LeaveRegistrationTab::_cancelEdit()
{
    _clearForm();
}

QCoro::Task<void> LeaveRegistrationTab::_deleteLeaveRecord(LeaveRecord record)
{
    QPointer<LeaveRegistrationTab> self(this);
    const std::optional<bool> answer = co_await askYesNo(
        this, kDeleteTitle, deleteConfirmText(record.employeeName), QStringLiteral("删除"), theme::error);
    // An absent answer counts as no, the same as a refusal.
    if (!self || !answer.value_or(false))
        co_return;
    const BusyGuard busy(this, [this](bool on) {
        _isBusy = on;
        _applyState();
    });
    try {
        co_await StorageService::deleteLeaveRecord(record.id);
        if (!self)
            co_return;
        // Only the record being edited takes the form with it: with record 7 in the form, deleting
        // 9 leaves the typed values. The clearing must come before the message, as _clearForm
        // empties _message.
        if (_editingRecord && _editingRecord->id == record.id)
            _clearForm();
        _showMessage(kDeleted, true);
        // A failed reload is logged inside and does not reach the catch below, so it is not
        // reported as a failed delete.
        co_await _loadTodayRecords();
        if (!self)
            co_return;
        _loadData();
    } catch (const std::exception& error) {
        if (!self)
            co_return;
        _showMessage(kDeleteFailedPrefix + corvane::errorText(error), false);
    }
}
