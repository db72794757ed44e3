// Loading a record into the registration form for editing, clearing the form, and what
// the tab does with today's records: reloading them and following a delete.

#include "widgets/leave_registration_tab.h"

#include "services/storage_service.h"
#include "utils/next_frame.h"
#include "widgets/form_field.h"
#include "widgets/leave_registration/leave_form_card.h"
#include "widgets/leave_registration/today_records_panel.h"
#include "widgets/scroll_paging.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTimer>

using namespace leave_registration;

void LeaveRegistrationTab::refreshTodayRecords()
{
    // The tab is passed as a parameter, not captured: a coroutine keeps its parameters in its own
    // frame, while captures would vanish with this temporary lambda at the first suspension. The
    // QPointer then shows whether the tab outlived the load.
    [](QPointer<LeaveRegistrationTab> self) -> QCoro::Task<void> {
        co_await self->_loadTodayRecords();
        if (self)
            emit self->todayRecordsRefreshed();
    }(this);
}

QCoro::Task<void> LeaveRegistrationTab::_loadTodayRecords()
{
    return _todayRecordsPanel->loadTodayRecords();
}

void LeaveRegistrationTab::tabShown()
{
    // In edit mode the reload of today's records is skipped.
    if (!_state.isEditMode())
        afterNextFrame(this, [this] { refreshTodayRecords(); });
    // What another desk changed meanwhile is read on entry.
    _whenListsCurrent([] {});
}

void LeaveRegistrationTab::editLeaveRecord(const LeaveRecord& record)
{
    _editLeaveRecord(record);
}

void LeaveRegistrationTab::_editLeaveRecord(const LeaveRecord& record)
{
    // The record is captured by value because the caller's reference may be gone by the next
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
    // The result says whether the shift/flexible-work members must still be read for this record.
    // That read finishes later and redraws the form itself.
    const bool refreshMembers = _state.loadRecordForEdit(record);
    _applyState();

    if (refreshMembers)
        _refreshMembersForEdit(record.employeeId);
    scrollPaging::jumpToTop(scrollArea());
    // With the tab as its context object, the timer does not fire into a tab destroyed within the
    // five seconds.
    QTimer::singleShot(5000, this, [this] {
        _state.clearMessage();
        _applyState();
    });
}

// The id is taken by value so that it lives in the coroutine's frame across the wait.
QCoro::Task<void> LeaveRegistrationTab::_refreshMembersForEdit(QString employeeId)
{
    QPointer<LeaveRegistrationTab> self(this);
    std::optional<QStringList> members;
    try {
        members = co_await _services.storage->getShiftFlexMembers();
    } catch (const std::exception&) {
        // A failed read is silent: the form stays as loadRecordForEdit left it.
        co_return;
    }
    if (!self || !members)
        co_return;
    _state.takeMembersForEdit(std::move(*members), employeeId);
    _applyState();
}

void LeaveRegistrationTab::_clearForm()
{
    for (QLineEdit* field : {_employeeIdEdit, _employeeNameEdit, _departmentEdit, _leaveDaysEdit})
        field->clear();
    _reasonEdit->clear();
    _state.clear();
    _applyState();
    // Must follow the clearing of the state, so that what is saved is the state after the clear.
    _saveIncludeHolidaysMemory();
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

void LeaveRegistrationTab::_onRecordDeleted(const LeaveRecord& record)
{
    const std::optional<LeaveRecord>& editing = _state.editingRecord();
    // Deleting a record other than the one being edited leaves the form's input alone.
    if (editing && editing->id == record.id)
        _clearForm();
    _showMessage(kDeleted, true);
}
