// The shift/flexible-work checkbox of the registration tab.

#include "widgets/leave_registration_tab.h"

#include "core/errors.h"
#include "core/text.h"
#include "services/shift_flex_members.h"
#include "services/storage_service.h"

#include <QLineEdit>
#include <QPointer>

using namespace leave_registration;
using namespace shift_flex;

// The choice goes into the state and onto the screen before any waiting; the stored list follows
// on the worker, and the days are counted again last if the dates pass.
QCoro::Task<void> LeaveRegistrationTab::_onTreatAsShiftFlexChanged(bool value)
{
    QPointer<LeaveRegistrationTab> self(this);
    _state.chooseTreatAsShiftFlex(value);
    _applyState();
    const QString id = corvane::trimText(_employeeIdEdit->text());
    // Ticking without an id keeps the choice for this form but stores nothing; unticking without
    // one skips both branches silently.
    if (value && id.isEmpty()) {
        _showMessage(kShiftFlexNeedsId, false);
    } else if (!id.isEmpty()) {
        // The read of the stored list, the decision and the write are one job on the
        // worker, so members stored elsewhere meanwhile survive.
        std::optional<QStringList> stored;
        // `stored` stays nullopt when the save fails, and shiftFlexClickDone below is told of the
        // click either way. An id already listed comes back as Unchanged: no message, but its
        // members still reach the state.
        try {
            const ShiftFlexChange change = co_await _services.storage->applyShiftFlexClick(id, value);
            if (!self)
                co_return;
            stored = change.members;
            if (change.outcome == ShiftFlexChange::Added)
                _showMessage(kShiftFlexAdded, true);
            else if (change.outcome == ShiftFlexChange::Removed)
                _showMessage(kShiftFlexRemoved, true);
        } catch (const std::exception& error) {
            if (!self)
                co_return;
            _showMessage((value ? kShiftFlexSaveFailedPrefix : kShiftFlexRemoveFailedPrefix) +
                             corvane::errorText(error),
                         false);
        }
        _state.shiftFlexClickDone(value, id, stored);
        _applyState();
    }
    if (_validateDateAndPeriod()) {
        _calculateLeaveDays();
        co_await _recalculateSubmitPreviewError();
    }
}
