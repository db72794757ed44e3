// The shift/flexible-work checkbox and the membership tests of the registration tab.

#include "widgets/leave_registration_tab.h"

#include "core/errors.h"
#include "core/text.h"
#include "services/shift_flex_members.h"
#include "services/storage_service.h"

#include <QLineEdit>
#include <QPointer>

using namespace leave_registration;
using namespace shift_flex;

bool LeaveRegistrationTab::_isShiftFlexMember(const QString& id) const
{
    return shift_flex::_isShiftFlexMember(_shiftFlexMemberIds, id);
}

bool LeaveRegistrationTab::_isShiftFlexActiveForCurrent() const
{
    return shift_flex::_isShiftFlexActiveForCurrent(_treatAsShiftFlex, _shiftFlexMemberIds,
                                                    _employeeIdEdit->text());
}

QCoro::Task<void> LeaveRegistrationTab::_onTreatAsShiftFlexChanged(bool value)
{
    QPointer<LeaveRegistrationTab> self(this);
    _treatAsShiftFlex = value;
    _applyState();
    const QString id = corvane::trimText(_employeeIdEdit->text());
    if (value && id.isEmpty()) {
        _showMessage(kShiftFlexNeedsId, false);
    } else if (!id.isEmpty()) {
        // The read of the stored list, the decision and the write are one job on the
        // worker, so members stored elsewhere meanwhile survive.
        try {
            const ShiftFlexChange change = co_await StorageService::applyShiftFlexClick(id, value);
            if (!self)
                co_return;
            _shiftFlexMemberIds = change.members;
            if (change.outcome == ShiftFlexChange::Added)
                _showMessage(kShiftFlexAdded, true);
            else if (change.outcome == ShiftFlexChange::Removed)
                _showMessage(kShiftFlexRemoved, true);
            if (!value && !_isShiftFlexMember(id))
                _includeHolidays = includeHolidaysAfterUntick(
                    _selectedLeaveType, _rememberedIncludeHolidays(_selectedLeaveType), _includeHolidays);
        } catch (const std::exception& error) {
            if (!self)
                co_return;
            _showMessage((value ? kShiftFlexSaveFailedPrefix : kShiftFlexRemoveFailedPrefix) +
                             corvane::errorText(error),
                         false);
        }
        if (value)
            _includeHolidays = true;
        _applyState();
    }
    if (_validateDateAndPeriod()) {
        _calculateLeaveDays();
        co_await _recalculateSubmitPreviewError();
    }
}
