/*
 * Works out the form's dates, days, include-holidays value and texts from the arguments alone,
 * keeping nothing between calls. The include-holidays rules build on each other: one test decides
 * whether a type takes a remembered choice, includeHolidaysKept applies that choice, and the
 * lookup and load rules put membership on top. In them an empty remembered value differs from a
 * remembered false. The days validator and the submission's number both go through readDays, so
 * they agree on what reads as a number.
 */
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
    // Periods matter on a single day only; the order of different days is checked by startDateFits
    // and endDateFits.
    if (!startDate || !endDate || !_isSameDay(*startDate, *endDate))
        return true;
    // Equal periods pass, so one morning is a valid span.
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
    // Both bounds are selectable themselves: 2019-12-31 opens on 2020-01-01, and 2031-05-01 on
    // 2030-01-01.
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
    // An empty text gives 0 as well, so 0 does not tell a typed zero from an unreadable text.
    return readDays(text).value_or(0);
}

std::optional<QString> daysFieldError(bool bothDatesSet, const QString& text)
{
    if (!bothDatesSet)
        return std::nullopt;
    // Tested before parsing, so that blanks get the "required" text and not the "invalid" one.
    if (corvane::trimText(text).isEmpty())
        return kDaysRequired;
    const std::optional<double> days = readDays(text);
    // Refuses 0 and negative numbers; the negated comparison would also refuse a NaN, for which
    // every ordering test is false.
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
    // Truncating infinity gives infinity again, so without the finite test it would pass as a
    // whole number.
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
    // Comes before the memory, so a remembered false cannot untick the box in these cases.
    if (shiftFlexActive || alwaysIncludesHolidays(leaveType))
        return true;
    return remembered.value_or(false);
}

bool includeHolidaysKept(const std::optional<QString>& leaveType, std::optional<bool> remembered,
                         bool current)
{
    // A remembered false wins over a current true; with nothing remembered the current true stays.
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
    // For a member with a remembered false, a new leave gives true, but editing a record of a type
    // other than kAnnualLeave gives false. An unset type compares unequal, so it also keeps the
    // value while editing.
    if (member && *member && (!editMode || leaveType == kAnnualLeave))
        return true;
    return kept;
}

bool includeHolidaysAfterUntick(const std::optional<QString>& leaveType, std::optional<bool> remembered,
                                bool current)
{
    // Unlike includeHolidaysKept, an enabled type with nothing remembered falls to false here, so
    // the tick that came with the membership does not linger.
    return _isIncludeHolidaysEnabled(leaveType) ? remembered.value_or(false) : current;
}

bool includeHolidaysForEdit(const QString& leaveType, std::optional<bool> remembered, bool member)
{
    return member || alwaysIncludesHolidays(leaveType) || remembered.value_or(false);
}

// ---- The record a submission builds ----

SubmissionCase submissionCase(bool editMode, bool isRevocation)
{
    // Editing wins over revocation, so an edited revocation is also Edit; savedMessage therefore
    // takes the revocation flag separately.
    if (editMode)
        return SubmissionCase::Edit;
    return isRevocation ? SubmissionCase::NewRevocation : SubmissionCase::NewLeave;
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
        // Leaves the switch for the return at the end, which gives the function a value on every
        // path.
        break;
    }
    return kSubmitted;
}

} // namespace leave_registration
