/*
 * Writes the form's values before it signals, so a slot that reads the getters sees the finished
 * state. Most transitions that touch the include-holidays flag pass the remembered value and the
 * current membership to a rule function and store its answer, so the lists and the membership have
 * to be up to date before the rule is asked. Free functions turn the state into the inputs of the
 * submission, the previews and the day count. Day counts and preview lines carry rising numbers,
 * by which a late result or timer finds out that it has been overtaken.
 */
#include "widgets/leave_registration/leave_form_state.h"
#include "services/shift_flex_members_internal.h"
#include "widgets/leave_registration/leave_registration_rules_internal.h"

#include "core/text.h"
#include "services/shift_flex_members.h"

#include <QTimer>

namespace leave_registration {

namespace {

constexpr int kMessageMsecs = 5000;

} // namespace

void RegistrationLists::take(LoadedLists lists)
{
    _employees = std::move(lists.employees);
    _leaveTypes = std::move(lists.leaveTypes);
    // Later code reads and writes this value by key, so a memory of another kind is replaced by an
    // empty object here.
    _includeHolidaysMemory = lists.includeHolidaysMemory.is_object() ? std::move(lists.includeHolidaysMemory)
                                                                     : corvane::Json::object();
    _shiftFlexMemberIds = std::move(lists.shiftFlexMemberIds);
    _parentalLeaveInfos = std::move(lists.parentalLeaveInfos);
}

void RegistrationLists::rememberIncludeHolidays(const std::optional<QString>& leaveType, bool value)
{
    // Skips an unset type and the types that always include holidays. The test also guarantees
    // that the optional holds a value before it is dereferenced.
    if (_isIncludeHolidaysEnabled(leaveType))
        _includeHolidaysMemory[leaveType->toStdString()] = value;
}

bool RegistrationLists::isShiftFlexMember(const QString& id) const
{
    return shift_flex::_isShiftFlexMember(_shiftFlexMemberIds, id);
}

std::optional<bool>
RegistrationLists::rememberedIncludeHolidays(const std::optional<QString>& leaveType) const
{
    if (!leaveType)
        return std::nullopt;
    const std::string key = leaveType->toStdString();
    if (!_includeHolidaysMemory.is_object() || !_includeHolidaysMemory.contains(key))
        return std::nullopt;
    const corvane::Json& value = _includeHolidaysMemory.at(key);
    // An entry of another kind, such as a number or a text, counts as nothing remembered and never
    // reaches the conversion.
    if (!value.is_boolean())
        return std::nullopt;
    return value.get<bool>();
}

LeaveFormState::LeaveFormState(QObject* parent)
    : QObject(parent)
{
}

std::optional<QString> LeaveFormState::editedId() const
{
    return _isEditMode && _editingRecord ? std::optional<QString>(_editingRecord->id) : std::nullopt;
}

void LeaveFormState::setText(QString FormTexts::*field, const QString& text)
{
    // An equal text emits nothing, which ends the exchange when a slot on `changed` writes the
    // same text back.
    if (_texts.*field == text)
        return;
    _texts.*field = text;
    emit changed();
}

void LeaveFormState::takeLoad(LoadedLists lists)
{
    // The new lists go in first, because the membership and the remembered choice below are read
    // from them.
    _lists.take(std::move(lists));
    const QString id = corvane::trimText(_texts.employeeId);
    // Stays empty when no id is typed: the shift/flexible-work box then keeps its value, and the
    // rule below cannot tick include-holidays for a membership.
    std::optional<bool> member;
    if (!id.isEmpty()) {
        member = _lists.isShiftFlexMember(id);
        _treatAsShiftFlex = *member;
    }
    _includeHolidays =
        includeHolidaysAfterLoad(_selectedLeaveType, _lists.rememberedIncludeHolidays(_selectedLeaveType),
                                 _includeHolidays, member, _isEditMode);
    emit listsChanged();
    emit changed();
}

void LeaveFormState::chooseLeaveType(const QString& leaveType)
{
    _selectedLeaveType = leaveType;
    // The current value is not an input here. If the box was ticked and the new type has nothing
    // remembered, it ends up unticked, unless the type always includes holidays or shift/flexible
    // work is active.
    _includeHolidays = includeHolidaysOnTypeChange(leaveType, _lists.rememberedIncludeHolidays(leaveType),
                                                   isShiftFlexActiveForCurrent(*this));
    emit changed();
}

void LeaveFormState::chooseIncludeHolidays(bool value)
{
    _includeHolidays = value;
    // Changes the loaded copy; the next takeLoad replaces it with what that load read.
    _lists.rememberIncludeHolidays(_selectedLeaveType, value);
    emit changed();
}

void LeaveFormState::chooseRevocation(bool value)
{
    _isRevocation = value;
    emit changed();
}

bool LeaveFormState::chooseDate(bool isStart, QDate day)
{
    // The day is compared with the other field's date, and an unset one always fits. With the end
    // on 10 May, a start on 12 May empties both dates, while 10 May is accepted; the periods of
    // such a single day are left to checkDateAndPeriod.
    const bool fits = isStart ? startDateFits(day, _endDate) : endDateFits(day, _startDate);
    if (!fits) {
        _startDate.reset();
        _endDate.reset();
    } else {
        (isStart ? _startDate : _endDate) = day;
    }
    emit changed();
    return fits;
}

void LeaveFormState::choosePeriod(bool isStart, const QString& period)
{
    (isStart ? _startPeriod : _endPeriod) = period.isEmpty() ? kFullDay : period;
    emit changed();
}

bool LeaveFormState::checkDateAndPeriod()
{
    // A missing date passes, so true does not prove that both dates are set. On failure the
    // periods keep their values.
    if (_validateDateAndPeriod(_startDate, _endDate, _startPeriod, _endPeriod))
        return true;
    _startDate.reset();
    _endDate.reset();
    emit changed();
    return false;
}

void LeaveFormState::lookedUp(const QString& id)
{
    // Replaces whatever chooseTreatAsShiftFlex set before, and must precede the rule, which takes
    // the new membership.
    _treatAsShiftFlex = _lists.isShiftFlexMember(id);
    _includeHolidays =
        includeHolidaysAfterLookup(_selectedLeaveType, _lists.rememberedIncludeHolidays(_selectedLeaveType),
                                   _includeHolidays, _treatAsShiftFlex);
    emit changed();
}

void LeaveFormState::takeMembersAfterLookup(QStringList members, const QString& id, bool found)
{
    _lists.setShiftFlexMemberIds(std::move(members));
    _treatAsShiftFlex = shift_flex::isListedAsStored(_lists.shiftFlexMemberIds(), id);
    // For a found employee the flag can only be turned on: a current true stays true for somebody
    // not listed. When nobody was found the remembered choice counts again, so a remembered false
    // turns a current true off.
    if (found)
        _includeHolidays = _includeHolidays || _treatAsShiftFlex;
    else
        _includeHolidays = includeHolidaysAfterLookup(_selectedLeaveType,
                                                      _lists.rememberedIncludeHolidays(_selectedLeaveType),
                                                      _includeHolidays, _treatAsShiftFlex);
    emit changed();
}

void LeaveFormState::chooseTreatAsShiftFlex(bool value)
{
    _treatAsShiftFlex = value;
    emit changed();
}

void LeaveFormState::shiftFlexClickDone(bool value, const QString& id,
                                        const std::optional<QStringList>& storedMembers)
{
    // Without a stored list the click's job did not succeed: the old list stays and an untick
    // leaves include-holidays alone.
    if (storedMembers) {
        _lists.setShiftFlexMemberIds(*storedMembers);
        // Asked of the list just stored. An id that is still in it keeps the flag as it was.
        if (!value && !_lists.isShiftFlexMember(id))
            _includeHolidays = includeHolidaysAfterUntick(
                _selectedLeaveType, _lists.rememberedIncludeHolidays(_selectedLeaveType), _includeHolidays);
    }
    // Ticking sets the flag even when no list was stored.
    if (value)
        _includeHolidays = true;
    emit changed();
}

bool LeaveFormState::loadRecordForEdit(const LeaveRecord& record)
{
    // Outdates a running day count. If count 3 is under way, the number becomes 4,
    // isCurrentCount(3) turns false, and the late result must not replace the record's own days.
    ++_countGeneration;
    // The order must match the members of FormTexts; all five are QString, so a swapped pair would
    // still compile.
    _texts = {record.employeeId, record.employeeName, record.department, daysFieldText(record.days),
              record.reason};
    _isEditMode = true;
    _editingRecord = record;
    _selectedLeaveType = record.leaveType;
    _startDate = record.startDate.date();
    _endDate = record.endDate.date();
    _startPeriod = record.startPeriod;
    _endPeriod = record.endPeriod;
    _isRevocation = record.isRevoked;
    _treatAsShiftFlex = _lists.isShiftFlexMember(record.employeeId);
    _includeHolidays = includeHolidaysForEdit(
        record.leaveType, _lists.rememberedIncludeHolidays(record.leaveType), _treatAsShiftFlex);
    emit changed();
    // True asks the caller to read the list again, since the loaded one does not name this
    // employee; the answer comes back through takeMembersForEdit.
    return !_treatAsShiftFlex;
}

void LeaveFormState::takeMembersForEdit(QStringList members, const QString& employeeId)
{
    _lists.setShiftFlexMemberIds(std::move(members));
    _treatAsShiftFlex = shift_flex::isListedAsStored(_lists.shiftFlexMemberIds(), employeeId);
    // Somebody not listed keeps the value that loadRecordForEdit worked out.
    if (_treatAsShiftFlex)
        _includeHolidays = true;
    emit changed();
}

void LeaveFormState::leaveEditMode()
{
    // The count number is not raised, so a day count already running may still write its result.
    _isEditMode = false;
    _editingRecord.reset();
    emit changed();
}

void LeaveFormState::clear()
{
    // Raised, not set back to 0, because a reset could give a later count the number of one still
    // running.
    ++_countGeneration;
    _texts = {};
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
    emit changed();
}

bool isShiftFlexActiveForCurrent(const LeaveFormState& state)
{
    return shift_flex::_isShiftFlexActiveForCurrent(
        state.treatAsShiftFlex(), state.lists().shiftFlexMemberIds(), state.texts().employeeId);
}

LeaveDraft leaveDraft(const LeaveFormState& state)
{
    // Unset choices lose their mark here: no type becomes a null text, no date an invalid QDate,
    // and a days text such as "abc" becomes 0. Whoever needs them set has to check before using
    // the draft.
    LeaveDraft draft;
    draft.leaveType = state.selectedLeaveType().value_or(QString());
    draft.span = {state.startDate().value_or(QDate()), state.startPeriod(), state.endDate().value_or(QDate()),
                  state.endPeriod()};
    draft.days = daysOrZero(state.texts().leaveDays);
    draft.reason = state.texts().reason;
    draft.isRevocation = state.isRevocation();
    return draft;
}

PreviewInputs previewInputs(const LeaveFormState& state)
{
    // The result is a copy, so later transitions do not reach it; a preview that has waited must
    // call again for current values. Unset choices stay empty optionals, and the days text is
    // passed on unparsed.
    PreviewInputs inputs;
    inputs.form.typed = {corvane::trimText(state.texts().employeeId),
                         corvane::trimText(state.texts().employeeName)};
    inputs.form.leaveType = state.selectedLeaveType();
    inputs.form.isRevocation = state.isRevocation();
    inputs.form.startDate = state.startDate();
    inputs.form.endDate = state.endDate();
    inputs.daysText = state.texts().leaveDays;
    inputs.startPeriod = state.startPeriod();
    inputs.endPeriod = state.endPeriod();
    inputs.includeHolidays = state.includeHolidays();
    inputs.editedId = state.editedId();
    inputs.parentalLeaveInfos = state.lists().parentalLeaveInfos();
    return inputs;
}

LeaveDaysRequest countRequest(const LeaveFormState& state)
{
    // An unset date goes in as an invalid QDate. The two periods share a type, so their places in
    // the list matter.
    return {corvane::Moment::fromDate(state.startDate().value_or(QDate())), state.startPeriod(),
            corvane::Moment::fromDate(state.endDate().value_or(QDate())), state.endPeriod(),
            state.includeHolidays()};
}

RegistrationStatus::RegistrationStatus(QObject* parent)
    : QObject(parent)
{
}

void RegistrationStatus::setBusy(bool busy)
{
    // Signals even when the value stays the same.
    _isBusy = busy;
    emit busyChanged();
}

void RegistrationStatus::_showMessage(const QString& text, bool isSuccess)
{
    // Text and style are both set before the signal, so a slot never pairs the new text with the
    // old style. The timer below is bound to this object, and Qt drops the callback if the object
    // is destroyed first.
    _message = text;
    _isMessageSuccess = isSuccess;
    emit messageChanged();
    // No timer is cancelled, and none looks at newer messages.
    QTimer::singleShot(kMessageMsecs, this, [this] { clearMessage(); });
}

void RegistrationStatus::clearMessage()
{
    // The success flag keeps its last value and says nothing about an empty message.
    _message.clear();
    emit messageChanged();
}

qint64 PreviewLinesState::showInfo(const QString& text)
{
    _submitPreviewInfo = text;
    return ++_infoPreviewGeneration;
}

qint64 PreviewLinesState::showError(const QString& text)
{
    _submitPreviewError = text;
    // Kept apart from the text, so that the button stays blocked when apply() empties the line
    // early.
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
    // Emptying a line does not raise the number, so the timer of an emptied error still matches
    // here and releases the block.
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
        // Has to be read before the resets. This branch leaves the submit block in place and
        // ignores the other members of `lines`.
        applied.changed = _submitPreviewError || _submitPreviewInfo;
        _submitPreviewError.reset();
        _submitPreviewInfo.reset();
        return applied;
    }
    // Clearing comes before showing: an error in the same result then replaces the old one and
    // sets the block again, where the reverse order would wipe it out.
    if (lines.clearError) {
        _submitPreviewError.reset();
        if (lines.unblock)
            _submitBlockedByPreview = false;
        applied.changed = true;
    }
    // The number is filled in only for a line that was shown, so an empty one means there is no
    // timer to start.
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
