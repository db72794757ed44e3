#pragma once

#include "models/leave_record.h"
#include "widgets/leave_registration/registration_shared.h"

#include <QCoroTask>
#include <QObject>

#include <optional>

class LeaveFormCard;
class RegistrationPreviews;

// The registration form over its card: it shows the shared LeaveFormState in the card's
// controls whenever the state, the busy flag or the preview lines change, and turns the
// clerk's clicks and picks into the state's transitions with their field rules, the day
// count, the shift/flexible-work box, the two dialog buttons, editing and clearing. The
// texts the clerk types go into the state as they change.
class RegistrationForm final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RegistrationForm)

public:
    RegistrationForm(RegistrationShared shared, RegistrationPreviews* previews, LeaveFormCard* card);

    // The same-day order check; a failure shows the banner and empties both dates.
    bool _validateDateAndPeriod();
    // Runs every field validator and shows its message under the field.
    bool _validateForm();
    QCoro::Task<void> _calculateLeaveDays();

    // The record goes into the form for editing after the next frame.
    void _editLeaveRecord(const LeaveRecord& record);
    // Everything back to its start, the lists kept; the field errors go after the frame.
    void _clearForm();
    // A record deleted from today's records: the form lets it go when it edits it.
    void _onRecordDeleted(const LeaveRecord& record);

signals:
    // A record has been put into the form for editing.
    void recordLoadedForEdit();

private:
    void _connectCard();
    // Pushes the state into the card; the controls' own signals stay blocked meanwhile.
    void _applyState();
    void _onLeaveTypeChanged(std::optional<QString> leaveType);
    void _onIncludeHolidaysChanged(bool value);
    void _onRevocationChanged(bool value);
    QCoro::Task<void> _selectDate(bool isStart);
    void _onPeriodChanged(bool isStart, QString period);
    QCoro::Task<void> _onTreatAsShiftFlexChanged(bool value);
    QCoro::Task<void> _openOvertimeListDialog();
    void _openParentalLeaveDialog();
    void _loadRecordForEdit(const LeaveRecord& record);
    QCoro::Task<void> _refreshMembersForEdit(QString employeeId);
    void _cancelEdit();

    RegistrationShared _shared;
    RegistrationPreviews* _previews;
    LeaveFormCard* _card;
};
