// The live previews of the registration form: parental leave and compensatory balance,
// and their two timed lines.

#include "widgets/leave_registration_tab.h"

#include "core/clock.h"
#include "core/errors.h"
#include "core/text.h"
#include "services/compensatory_balance.h"
#include "services/leave_calculation_service.h"
#include "services/own_records.h"

#include <QLineEdit>
#include <QPointer>
#include <QTimer>

using namespace leave_registration;
using namespace compensatory_balance;
using namespace own_records;

namespace {

constexpr int kPreviewMsecs = 5000;

std::optional<QString> editedId(bool editMode, const std::optional<LeaveRecord>& editing)
{
    return editMode && editing ? std::optional<QString>(editing->id) : std::nullopt;
}

} // namespace

void LeaveRegistrationTab::_showEphemeralInfo(const QString& text)
{
    const qint64 generation = ++_infoPreviewGeneration;
    _submitPreviewInfo = text;
    _applyState();
    QTimer::singleShot(kPreviewMsecs, this, [this, generation] {
        if (_infoPreviewGeneration != generation)
            return;
        _submitPreviewInfo.reset();
        _applyState();
    });
}

void LeaveRegistrationTab::_showEphemeralError(const QString& text)
{
    const qint64 generation = ++_errorPreviewGeneration;
    _submitPreviewError = text;
    _submitBlockedByPreview = true;
    _applyState();
    QTimer::singleShot(kPreviewMsecs, this, [this, generation] {
        if (_errorPreviewGeneration != generation)
            return;
        _submitPreviewError.reset();
        _submitBlockedByPreview = false;
        _applyState();
    });
}

void LeaveRegistrationTab::_applyPreviewLines(const PreviewLines& lines)
{
    if (lines.clearBoth) {
        if (_submitPreviewError || _submitPreviewInfo) {
            _submitPreviewError.reset();
            _submitPreviewInfo.reset();
            _applyState();
        }
        return;
    }
    if (lines.clearError) {
        _submitPreviewError.reset();
        if (lines.unblock)
            _submitBlockedByPreview = false;
        _applyState();
    }
    if (lines.info)
        _showEphemeralInfo(*lines.info);
    if (lines.error)
        _showEphemeralError(*lines.error);
}

PreviewForm LeaveRegistrationTab::_previewForm() const
{
    PreviewForm form;
    form.typed = {corvane::trimText(_employeeIdEdit->text()), corvane::trimText(_employeeNameEdit->text())};
    form.leaveType = _selectedLeaveType;
    form.isRevocation = _isRevocation;
    form.startDate = _startDate;
    form.endDate = _endDate;
    return form;
}

QCoro::Task<double> LeaveRegistrationTab::_daysOrCount()
{
    double days = daysOrZero(_leaveDaysEdit->text());
    if (days > 0 || !_startDate || !_endDate)
        co_return days;
    try {
        days = co_await LeaveCalculationService::calculateLeaveDays(
            {corvane::Moment::fromDate(*_startDate), _startPeriod, corvane::Moment::fromDate(*_endDate),
             _endPeriod, _includeHolidays});
    } catch (const std::exception&) {
        // The days keep the field's value.
    }
    co_return days;
}

QCoro::Task<void> LeaveRegistrationTab::_recalculateSubmitPreviewError()
{
    QPointer<LeaveRegistrationTab> self(this);
    const qint64 generation = ++_parentalPreviewGeneration;
    const auto current = [&] { return self && generation == self->_parentalPreviewGeneration; };
    const PreviewForm form = _previewForm();
    try {
        const ParentalPreviewStart start = parentalPreviewStart(form, _parentalLeaveInfos, _services.today());
        if (start.done) {
            _applyPreviewLines(*start.done);
            co_return;
        }
        const QList<LeaveRecord> own = co_await ownLeaveRecords(form.typed, start.usedQuery);
        if (!current())
            co_return;
        const double used = signedDaysSum(own, editedId(_isEditMode, _editingRecord));
        const double days = co_await _daysOrCount();
        if (!current())
            co_return;
        _applyPreviewLines(parentalPreviewFinish(start, form, used, days));
    } catch (const std::exception& error) {
        if (current())
            _showEphemeralError(kParentalPreviewFailedPrefix + corvane::errorText(error));
    }
}

QCoro::Task<void> LeaveRegistrationTab::_recalculateCompensatoryPreview()
{
    QPointer<LeaveRegistrationTab> self(this);
    const qint64 generation = ++_compensatoryPreviewGeneration;
    const auto current = [&] { return self && generation == self->_compensatoryPreviewGeneration; };
    const PreviewForm form = _previewForm();
    if (!compensatoryPreviewRuns(form))
        co_return;
    try {
        const QDate today = _services.today();
        const double earned = co_await storedEarnedCompensatoryDays(
            form.typed, OvertimeMatch::TypedIdElseName, balanceWindow(today));
        if (!current())
            co_return;
        const QList<LeaveRecord> own = co_await ownLeaveRecords(
            form.typed, ownRecordsQuery(form.typed, kCompensatoryLeave, today.year() - 1, today.year()));
        if (!current())
            co_return;
        const double taken = signedDaysSum(own, editedId(_isEditMode, _editingRecord));
        const double days = co_await _daysOrCount();
        if (!current())
            co_return;
        _applyPreviewLines(compensatoryPreviewLines(earned - taken, days));
    } catch (const std::exception& error) {
        if (current())
            _showEphemeralError(kCompensatoryPreviewFailedPrefix + corvane::errorText(error));
    }
}
