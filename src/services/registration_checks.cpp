/*
 * Builds leave records from a form draft and judges a draft against records the caller has already
 * read. spanOf turns a stored record into the same LeaveSpan a draft carries, so the overlap test
 * and the revocation bounds test work on one shape. Both tests compare half days by their ordering
 * codes and treat "全天" separately, since its code 3 is no position within a day. The checks return
 * a record, a bool or a finished refusal text and keep no state, so the caller decides their
 * order.
 */
#include "services/registration_checks.h"

#include "core/day_tolerance.h"
#include "core/text.h"
#include "services/leave_calendar.h"

#include <cmath>

namespace registration {

namespace {

// The day count's ordering codes: "上午" 1, "下午" 2, "全天" 3, any other text 0.
int periodNumber(const QString& period)
{
    // Unknown text gets 0 and so sorts before the morning in the comparisons below.
    return LeaveCalendar::periodOrder(period);
}

LeaveRecord recordFromForm(const LeaveDraft& draft, const Employee& employee)
{
    LeaveRecord record;
    record.employeeId = employee.id;
    record.employeeName = employee.name;
    record.department = employee.department;
    record.leaveType = draft.leaveType;
    // The record holds moments where the draft holds plain dates; spanOf and editUnchanged go back
    // through date(), so they compare days only.
    record.startDate = corvane::Moment::fromDate(draft.span.startDate);
    record.startPeriod = draft.span.startPeriod;
    record.endDate = corvane::Moment::fromDate(draft.span.endDate);
    record.endPeriod = draft.span.endPeriod;
    record.days = draft.days;
    record.reason = corvane::trimText(draft.reason);
    record.isRevoked = draft.isRevocation;
    return record;
}

bool _isTimePeriodOverlap(const QString& startPeriod1, const QString& endPeriod1, const QString& startPeriod2,
                          const QString& endPeriod2)
{
    // Whole days must be settled before the codes are compared: "上午" (1) against "全天" (3) would
    // otherwise give 1 < 3 and count as disjoint.
    for (const QString* period : {&startPeriod1, &endPeriod1, &startPeriod2, &endPeriod2}) {
        if (*period == kFullDay)
            return true;
    }
    // Two spans are apart only when one ends before the other starts. Morning to morning against
    // afternoon to afternoon gives 1 < 2, no overlap; morning to afternoon against afternoon to
    // afternoon gives 2 < 2 and 2 < 1, both false, so they overlap.
    return !(periodNumber(endPeriod1) < periodNumber(startPeriod2) ||
             periodNumber(endPeriod2) < periodNumber(startPeriod1));
}

bool _isDateRangeOverlap(QDate start1, QDate end1, const QString& startPeriod1, const QString& endPeriod1,
                         QDate start2, QDate end2, const QString& startPeriod2, const QString& endPeriod2)
{
    // Both end dates belong to their range: 3 to 5 March and 5 to 7 March share the 5th and pass
    // on to the tests below.
    if (end1 < start2 || start1 > end2)
        return false;
    const bool singleDays = start1 == end1 && start2 == end2;
    if (singleDays && start1 == start2)
        return _isTimePeriodOverlap(startPeriod1, endPeriod1, startPeriod2, endPeriod2);
    return true;
}

} // namespace

// ---- The record a submission builds ----

QString revocationReason(const QString& reason)
{
    const QString suffix = QStringLiteral("撤销请休假记录");
    const QString trimmed = corvane::trimText(reason);
    return trimmed.isEmpty() ? suffix : trimmed + QStringLiteral("；") + suffix;
}

LeaveRecord buildNewRecord(const LeaveDraft& draft, const Employee& employee, const QString& editor,
                           const corvane::Moment& now)
{
    LeaveRecord record = recordFromForm(draft, employee);
    // Whole milliseconds, the rest cut off by the integer division: 1700000000123456 microseconds
    // become "1700000000123".
    record.id = QString::number(now.toUsecsSinceEpoch() / 1000);
    // Replaces the trimmed reason that recordFromForm set. buildEditedRecord has no such step, so
    // saving an edited revocation adds no second suffix.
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
    // Days are doubles and need a tolerance, while texts must match exactly. Both reasons are
    // trimmed, so an edit that only adds outer spaces counts as no change; a changed employee name
    // or department counts as one.
    return editing.employeeId == employee.id && editing.employeeName == employee.name &&
           editing.department == employee.department && editing.leaveType == draft.leaveType &&
           editing.startDate.date() == draft.span.startDate && editing.endDate.date() == draft.span.endDate &&
           editing.startPeriod == draft.span.startPeriod && editing.endPeriod == draft.span.endPeriod &&
           std::fabs(editing.days - draft.days) < corvane::kDayTolerance &&
           corvane::trimText(editing.reason) == corvane::trimText(draft.reason) &&
           editing.isRevoked == draft.isRevocation;
}

// ---- Overlap ----

bool spansOverlap(const LeaveSpan& a, const LeaveSpan& b)
{
    return _isDateRangeOverlap(a.startDate, a.endDate, a.startPeriod, a.endPeriod, b.startDate, b.endDate,
                               b.startPeriod, b.endPeriod);
}

LeaveSpan spanOf(const LeaveRecord& record)
{
    // Filled by position: start date, start period, end date, end period. Swapping the two dates
    // or the two periods would still compile.
    return {record.startDate.date(), record.startPeriod, record.endDate.date(), record.endPeriod};
}

std::optional<LeaveRecord> findConflict(const QList<LeaveRecord>& ownRecords, const LeaveSpan& span,
                                        bool isRevocation, const std::optional<QString>& skipId)
{
    for (const LeaveRecord& record : ownRecords) {
        // An edited record would otherwise conflict with its own stored copy, as the two usually
        // share days.
        if ((skipId && record.id == *skipId) || record.isRevoked != isRevocation)
            continue;
        if (spansOverlap(span, spanOf(record)))
            return record;
    }
    return std::nullopt;
}

QString conflictMessage(const LeaveRecord& conflict, bool isRevocation)
{
    return QStringLiteral("时间冲突：该员工在此时间段已有") +
           (isRevocation ? QStringLiteral("撤销") : QString()) + QStringLiteral("请假记录\n冲突记录：") +
           conflict.startDate.dateText() + QStringLiteral(" 至 ") + conflict.endDate.dateText() +
           QStringLiteral(" (") + conflict.leaveType + QStringLiteral(")");
}

// ---- Revocation ----

std::optional<LeaveRecord> revocationTarget(const QList<LeaveRecord>& ownRecords, const QString& leaveType)
{
    // Nothing here compares dates: the first match is the newest only because the list comes in
    // that order, which callers must keep.
    for (const LeaveRecord& record : ownRecords) {
        if (record.leaveType == leaveType && !record.isRevoked)
            return record;
    }
    return std::nullopt;
}

bool revocationFits(const LeaveSpan& revocation, const LeaveRecord& target)
{
    const LeaveSpan bounds = spanOf(target);
    // The dates decide first; half days matter only where the revocation begins or ends on the
    // target's own first or last day.
    if (revocation.startDate < bounds.startDate || revocation.endDate > bounds.endDate)
        return false;
    // A whole first day holds both of its halves, so any start period on it lies inside.
    if (revocation.startDate == bounds.startDate && bounds.startPeriod != kFullDay &&
        periodNumber(revocation.startPeriod) < periodNumber(bounds.startPeriod))
        return false;
    // No whole-day exception is needed at this end: "全天" is the highest code, so a target ending
    // on a whole day takes any end period. A target ending "上午" (1) refuses a revocation ending
    // "下午" (2) that day.
    if (revocation.endDate == bounds.endDate &&
        periodNumber(revocation.endPeriod) > periodNumber(bounds.endPeriod))
        return false;
    return true;
}

QString noRevocationTargetMessage(const QString& leaveType)
{
    return QStringLiteral("撤销失败：该员工没有 ") + leaveType + QStringLiteral(" 类型的请假记录");
}

QString revocationBoundsMessage(const LeaveRecord& target)
{
    return QStringLiteral("没有符合条件的请休假记录！撤销日期必须在原请假记录的时间范围内\n原记录时间：") +
           target.startDate.dateText() + QStringLiteral(" ") + target.startPeriod + QStringLiteral(" 至 ") +
           target.endDate.dateText() + QStringLiteral(" ") + target.endPeriod;
}

// ---- Annual quota ----

std::optional<QString> annualQuotaRefusal(const AnnualLeaveStats& stats, double days,
                                          const std::optional<QString>& editedId)
{
    if (!editedId) {
        // Using up the remainder exactly is allowed: with 2 days left, 2 pass and 2.5 are refused.
        if (days > stats.remaining)
            return annualQuotaMessage(stats.quota, stats.used, stats.remaining);
        return std::nullopt;
    }
    // Only what the edited record adds to this year's count comes out: nothing when it
    // was counted for another year or another employee.
    double own = 0;
    for (const LeaveRecord& record : stats.records) {
        if (record.id == *editedId) {
            own = leave_statistics::signedDays(record);
            break;
        }
    }
    // The edited record's old days are given back before the new ones are tested. With a quota of
    // 10, 8 used and 3 of them its own, 5 count as used and 5 are available, so 5 days pass and
    // 5.5 are refused with those figures in the message.
    const double usedWithout = stats.used - own;
    const double available = stats.quota - usedWithout;
    if (days > available)
        return annualQuotaMessage(stats.quota, usedWithout, available);
    return std::nullopt;
}

QString annualQuotaMessage(double quota, double used, double available)
{
    return QStringLiteral("该员工可休年假天数不足，请核对清楚后再登记。\n年假额度：") +
           corvane::realText(quota) + QStringLiteral(" 天\n已休年假天数：") + corvane::realText(used) +
           QStringLiteral(" 天\n可休年假天数：") + corvane::realText(available) + QStringLiteral(" 天");
}

} // namespace registration
