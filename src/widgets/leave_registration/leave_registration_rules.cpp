#include "widgets/leave_registration/leave_registration_rules.h"
#include "widgets/leave_registration/leave_registration_rules_internal.h"

#include "core/day_tolerance.h"
#include "core/text.h"
#include "services/leave_calendar.h"

#include <algorithm>
#include <cmath>

namespace leave_registration {

// ---- Periods and dates ----

// The same codes as the day count's.
int _periodToNumber(const QString& period)
{
    return LeaveCalendar::periodOrder(period);
}

bool _validateDateAndPeriod(std::optional<QDate> startDate, std::optional<QDate> endDate,
                            const QString& startPeriod, const QString& endPeriod)
{
    if (!startDate || !endDate || !_isSameDay(*startDate, *endDate))
        return true;
    return _periodToNumber(endPeriod) >= _periodToNumber(startPeriod);
}

bool startDateFits(QDate chosen, std::optional<QDate> endDate)
{
    return !endDate || chosen <= *endDate;
}

bool endDateFits(QDate chosen, std::optional<QDate> startDate)
{
    return !startDate || chosen >= *startDate;
}

QDate pickerInitialDay(std::optional<QDate> fieldDay, QDate today)
{
    return std::clamp(fieldDay.value_or(today), kFirstSelectableDay, kLastSelectableDay);
}

QString dayText(std::optional<QDate> day)
{
    return day ? corvane::dateText(*day) : QString();
}

// ---- The days field ----

std::optional<double> readDays(const QString& text)
{
    return corvane::parseReal(text);
}

double daysOrZero(const QString& text)
{
    return readDays(text).value_or(0);
}

std::optional<QString> daysFieldError(bool bothDatesSet, const QString& text)
{
    if (!bothDatesSet)
        return std::nullopt;
    if (corvane::trimText(text).isEmpty())
        return kDaysRequired;
    const std::optional<double> days = readDays(text);
    if (!days || !(*days > 0))
        return kDaysInvalid;
    return std::nullopt;
}

QString daysFieldText(double days)
{
    return corvane::realText(days);
}

QString previewNumberText(double value)
{
    if (std::isfinite(value) && value == std::trunc(value))
        return corvane::wholeOrRealText(value);
    return corvane::fixedText(value, 2);
}

// ---- Include holidays ----

bool _isIncludeHolidaysEnabled(const std::optional<QString>& leaveType)
{
    return leaveType && !alwaysIncludesHolidays(*leaveType);
}

bool includeHolidaysOnTypeChange(const QString& leaveType, std::optional<bool> remembered,
                                 bool shiftFlexActive)
{
    if (shiftFlexActive || alwaysIncludesHolidays(leaveType))
        return true;
    return remembered.value_or(false);
}

bool includeHolidaysKept(const std::optional<QString>& leaveType, std::optional<bool> remembered,
                         bool current)
{
    if (_isIncludeHolidaysEnabled(leaveType) && remembered)
        return *remembered;
    return current;
}

bool includeHolidaysAfterLookup(const std::optional<QString>& leaveType, std::optional<bool> remembered,
                                bool current, bool member)
{
    return member || includeHolidaysKept(leaveType, remembered, current);
}

bool includeHolidaysAfterLoad(const std::optional<QString>& leaveType, std::optional<bool> remembered,
                              bool current, std::optional<bool> member, bool editMode)
{
    const bool kept = includeHolidaysKept(leaveType, remembered, current);
    if (member && *member && (!editMode || leaveType == kAnnualLeave))
        return true;
    return kept;
}

bool includeHolidaysAfterUntick(const std::optional<QString>& leaveType, std::optional<bool> remembered,
                                bool current)
{
    return _isIncludeHolidaysEnabled(leaveType) ? remembered.value_or(false) : current;
}

bool includeHolidaysForEdit(const QString& leaveType, std::optional<bool> remembered, bool member)
{
    return member || alwaysIncludesHolidays(leaveType) || remembered.value_or(false);
}

// ---- The record a submission builds ----

SubmissionCase submissionCase(bool editMode, bool isRevocation)
{
    if (editMode)
        return SubmissionCase::Edit;
    return isRevocation ? SubmissionCase::NewRevocation : SubmissionCase::NewLeave;
}

QString revocationReason(const QString& reason)
{
    const QString suffix = QStringLiteral("撤销请休假记录");
    const QString trimmed = corvane::trimText(reason);
    return trimmed.isEmpty() ? suffix : trimmed + QStringLiteral("；") + suffix;
}

namespace {

LeaveRecord recordFromForm(const LeaveDraft& draft, const Employee& employee)
{
    LeaveRecord record;
    record.employeeId = employee.id;
    record.employeeName = employee.name;
    record.department = employee.department;
    record.leaveType = draft.leaveType;
    record.startDate = corvane::Moment::fromDate(draft.span.startDate);
    record.startPeriod = draft.span.startPeriod;
    record.endDate = corvane::Moment::fromDate(draft.span.endDate);
    record.endPeriod = draft.span.endPeriod;
    record.days = draft.days;
    record.reason = corvane::trimText(draft.reason);
    record.isRevoked = draft.isRevocation;
    return record;
}

} // namespace

LeaveRecord buildNewRecord(const LeaveDraft& draft, const Employee& employee, const QString& editor,
                           const corvane::Moment& now)
{
    LeaveRecord record = recordFromForm(draft, employee);
    record.id = QString::number(now.toUsecsSinceEpoch() / 1000);
    if (draft.isRevocation)
        record.reason = revocationReason(draft.reason);
    record.editedBy = editor;
    record.editedAt = now;
    return record;
}

LeaveRecord buildEditedRecord(const LeaveDraft& draft, const Employee& employee, const QString& editedId)
{
    LeaveRecord record = recordFromForm(draft, employee);
    record.id = editedId;
    return record;
}

bool editUnchanged(const LeaveRecord& editing, const Employee& employee, const LeaveDraft& draft)
{
    return editing.employeeId == employee.id && editing.employeeName == employee.name &&
           editing.department == employee.department && editing.leaveType == draft.leaveType &&
           _isSameDay(editing.startDate.date(), draft.span.startDate) &&
           _isSameDay(editing.endDate.date(), draft.span.endDate) &&
           editing.startPeriod == draft.span.startPeriod && editing.endPeriod == draft.span.endPeriod &&
           std::fabs(editing.days - draft.days) < corvane::kDayTolerance &&
           corvane::trimText(editing.reason) == corvane::trimText(draft.reason) &&
           editing.isRevoked == draft.isRevocation;
}

// ---- Texts ----

QString formTitle(bool editMode)
{
    return editMode ? kEditFormTitle : kFormTitle;
}

QString submitLabel(bool editMode, bool isRevocation)
{
    if (editMode)
        return kUpdateLabel;
    return isRevocation ? kSubmitRevocationLabel : kSubmitLabel;
}

QString deleteConfirmText(const QString& employeeName)
{
    return QStringLiteral("确定要删除 ") + employeeName + QStringLiteral(" 的请假记录吗？");
}

QString savedMessage(SubmissionCase which, bool isRevocation)
{
    switch (which) {
    case SubmissionCase::Edit:
        return isRevocation ? kRevocationUpdated : kUpdated;
    case SubmissionCase::NewRevocation:
        return kRevocationSubmitted;
    case SubmissionCase::NewLeave:
        break;
    }
    return kSubmitted;
}

} // namespace leave_registration
