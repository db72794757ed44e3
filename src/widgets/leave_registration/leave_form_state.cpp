#include "widgets/leave_registration/leave_form_state.h"
#include "services/shift_flex_members_internal.h"
#include "widgets/leave_registration/leave_registration_rules_internal.h"

#include "core/text.h"
#include "services/shift_flex_members.h"

namespace leave_registration {

std::optional<QString> LeaveFormState::editedId() const
{
    return _isEditMode && _editingRecord ? std::optional<QString>(_editingRecord->id) : std::nullopt;
}

void LeaveFormState::setMessage(const QString& text, bool isSuccess)
{
    _message = text;
    _isMessageSuccess = isSuccess;
}

bool LeaveFormState::isShiftFlexMember(const QString& id) const
{
    return shift_flex::_isShiftFlexMember(_shiftFlexMemberIds, id);
}

bool LeaveFormState::isShiftFlexActiveForCurrent(const QString& typedId) const
{
    return shift_flex::_isShiftFlexActiveForCurrent(_treatAsShiftFlex, _shiftFlexMemberIds, typedId);
}

std::optional<bool> LeaveFormState::rememberedIncludeHolidays(const std::optional<QString>& leaveType) const
{
    if (!leaveType)
        return std::nullopt;
    const std::string key = leaveType->toStdString();
    if (!_includeHolidaysMemory.is_object() || !_includeHolidaysMemory.contains(key))
        return std::nullopt;
    const corvane::Json& value = _includeHolidaysMemory.at(key);
    if (!value.is_boolean())
        return std::nullopt;
    return value.get<bool>();
}

void LeaveFormState::takeLoad(LoadedLists lists, const QString& typedId)
{
    _employees = std::move(lists.employees);
    _leaveTypes = std::move(lists.leaveTypes);
    _includeHolidaysMemory = lists.includeHolidaysMemory.is_object() ? std::move(lists.includeHolidaysMemory)
                                                                     : corvane::Json::object();
    _shiftFlexMemberIds = std::move(lists.shiftFlexMemberIds);
    _parentalLeaveInfos = std::move(lists.parentalLeaveInfos);

    const QString id = corvane::trimText(typedId);
    std::optional<bool> member;
    if (!id.isEmpty()) {
        member = isShiftFlexMember(id);
        _treatAsShiftFlex = *member;
    }
    _includeHolidays =
        includeHolidaysAfterLoad(_selectedLeaveType, rememberedIncludeHolidays(_selectedLeaveType),
                                 _includeHolidays, member, _isEditMode);
}

void LeaveFormState::chooseLeaveType(const QString& leaveType, const QString& typedId)
{
    _selectedLeaveType = leaveType;
    _includeHolidays = includeHolidaysOnTypeChange(leaveType, rememberedIncludeHolidays(leaveType),
                                                   isShiftFlexActiveForCurrent(typedId));
}

void LeaveFormState::chooseIncludeHolidays(bool value)
{
    _includeHolidays = value;
    if (_isIncludeHolidaysEnabled(_selectedLeaveType))
        _includeHolidaysMemory[_selectedLeaveType->toStdString()] = value;
}

bool LeaveFormState::chooseDate(bool isStart, QDate day)
{
    const bool fits = isStart ? startDateFits(day, _endDate) : endDateFits(day, _startDate);
    if (!fits) {
        _startDate.reset();
        _endDate.reset();
        return false;
    }
    (isStart ? _startDate : _endDate) = day;
    return true;
}

void LeaveFormState::choosePeriod(bool isStart, const QString& period)
{
    (isStart ? _startPeriod : _endPeriod) = period.isEmpty() ? kFullDay : period;
}

bool LeaveFormState::checkDateAndPeriod()
{
    if (_validateDateAndPeriod(_startDate, _endDate, _startPeriod, _endPeriod))
        return true;
    _startDate.reset();
    _endDate.reset();
    return false;
}

void LeaveFormState::lookedUp(const QString& id)
{
    _treatAsShiftFlex = isShiftFlexMember(id);
    _includeHolidays =
        includeHolidaysAfterLookup(_selectedLeaveType, rememberedIncludeHolidays(_selectedLeaveType),
                                   _includeHolidays, _treatAsShiftFlex);
}

void LeaveFormState::takeMembersAfterLookup(QStringList members, const QString& id, bool found)
{
    _shiftFlexMemberIds = std::move(members);
    _treatAsShiftFlex = shift_flex::isListedAsStored(_shiftFlexMemberIds, id);
    if (found)
        _includeHolidays = _includeHolidays || _treatAsShiftFlex;
    else
        _includeHolidays =
            includeHolidaysAfterLookup(_selectedLeaveType, rememberedIncludeHolidays(_selectedLeaveType),
                                       _includeHolidays, _treatAsShiftFlex);
}

void LeaveFormState::shiftFlexClickDone(bool value, const QString& id,
                                        const std::optional<QStringList>& storedMembers)
{
    if (storedMembers) {
        _shiftFlexMemberIds = *storedMembers;
        if (!value && !isShiftFlexMember(id))
            _includeHolidays = includeHolidaysAfterUntick(
                _selectedLeaveType, rememberedIncludeHolidays(_selectedLeaveType), _includeHolidays);
    }
    if (value)
        _includeHolidays = true;
}

bool LeaveFormState::loadRecordForEdit(const LeaveRecord& record)
{
    ++_countGeneration;
    _isEditMode = true;
    _editingRecord = record;
    _selectedLeaveType = record.leaveType;
    _startDate = record.startDate.date();
    _endDate = record.endDate.date();
    _startPeriod = record.startPeriod;
    _endPeriod = record.endPeriod;
    _isRevocation = record.isRevoked;
    _treatAsShiftFlex = isShiftFlexMember(record.employeeId);
    _includeHolidays = includeHolidaysForEdit(record.leaveType, rememberedIncludeHolidays(record.leaveType),
                                              _treatAsShiftFlex);
    setMessage(kEditLoaded, true);
    return !_treatAsShiftFlex;
}

void LeaveFormState::takeMembersForEdit(QStringList members, const QString& employeeId)
{
    _shiftFlexMemberIds = std::move(members);
    _treatAsShiftFlex = shift_flex::isListedAsStored(_shiftFlexMemberIds, employeeId);
    if (_treatAsShiftFlex)
        _includeHolidays = true;
}

void LeaveFormState::leaveEditMode()
{
    _isEditMode = false;
    _editingRecord.reset();
}

void LeaveFormState::clear()
{
    ++_countGeneration;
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
}

LeaveDraft LeaveFormState::draft(const QString& daysText, const QString& reason) const
{
    LeaveDraft draft;
    draft.leaveType = _selectedLeaveType.value_or(QString());
    draft.span = {_startDate.value_or(QDate()), _startPeriod, _endDate.value_or(QDate()), _endPeriod};
    draft.days = daysOrZero(daysText);
    draft.reason = reason;
    draft.isRevocation = _isRevocation;
    return draft;
}

PreviewInputs LeaveFormState::previewInputs(const Owner& typed, const QString& daysText) const
{
    PreviewInputs inputs;
    inputs.form.typed = typed;
    inputs.form.leaveType = _selectedLeaveType;
    inputs.form.isRevocation = _isRevocation;
    inputs.form.startDate = _startDate;
    inputs.form.endDate = _endDate;
    inputs.daysText = daysText;
    inputs.startPeriod = _startPeriod;
    inputs.endPeriod = _endPeriod;
    inputs.includeHolidays = _includeHolidays;
    inputs.editedId = editedId();
    inputs.parentalLeaveInfos = _parentalLeaveInfos;
    return inputs;
}

LeaveDaysRequest LeaveFormState::countRequest() const
{
    return {corvane::Moment::fromDate(_startDate.value_or(QDate())), _startPeriod,
            corvane::Moment::fromDate(_endDate.value_or(QDate())), _endPeriod, _includeHolidays};
}

qint64 PreviewLinesState::showInfo(const QString& text)
{
    _submitPreviewInfo = text;
    return ++_infoPreviewGeneration;
}

qint64 PreviewLinesState::showError(const QString& text)
{
    _submitPreviewError = text;
    _submitBlockedByPreview = true;
    return ++_errorPreviewGeneration;
}

bool PreviewLinesState::expireInfo(qint64 line)
{
    if (line != _infoPreviewGeneration)
        return false;
    _submitPreviewInfo.reset();
    return true;
}

bool PreviewLinesState::expireError(qint64 line)
{
    if (line != _errorPreviewGeneration)
        return false;
    _submitPreviewError.reset();
    _submitBlockedByPreview = false;
    return true;
}

PreviewLinesState::Applied PreviewLinesState::apply(const PreviewLines& lines)
{
    Applied applied;
    if (lines.clearBoth) {
        applied.changed = _submitPreviewError || _submitPreviewInfo;
        _submitPreviewError.reset();
        _submitPreviewInfo.reset();
        return applied;
    }
    if (lines.clearError) {
        _submitPreviewError.reset();
        if (lines.unblock)
            _submitBlockedByPreview = false;
        applied.changed = true;
    }
    if (lines.info) {
        applied.info = showInfo(*lines.info);
        applied.changed = true;
    }
    if (lines.error) {
        applied.error = showError(*lines.error);
        applied.changed = true;
    }
    return applied;
}

} // namespace leave_registration
