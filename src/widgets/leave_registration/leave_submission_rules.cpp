#include "widgets/leave_registration/leave_submission_rules.h"
#include "widgets/leave_registration/leave_registration_rules_internal.h"

#include "core/day_tolerance.h"
#include "core/text.h"

#include <QDateTime>
#include <QTime>

#include <algorithm>

namespace leave_registration {

using namespace compensatory_balance;
using namespace own_records;
using namespace parental_leave;

// ---- Cross-year rule ----

bool crossYearRefused(bool isRevocation, bool shiftFlexActive, const QString& leaveType, QDate startDate,
                      QDate endDate)
{
    return !isRevocation && shiftFlexActive && !alwaysIncludesHolidays(leaveType) &&
           startDate.year() != endDate.year();
}

// ---- Overlap ----

namespace {

bool _isTimePeriodOverlap(const QString& startPeriod1, const QString& endPeriod1, const QString& startPeriod2,
                          const QString& endPeriod2)
{
    for (const QString* period : {&startPeriod1, &endPeriod1, &startPeriod2, &endPeriod2}) {
        if (*period == kFullDay)
            return true;
    }
    return !(_periodToNumber(endPeriod1) < _periodToNumber(startPeriod2) ||
             _periodToNumber(endPeriod2) < _periodToNumber(startPeriod1));
}

bool _isDateRangeOverlap(QDate start1, QDate end1, const QString& startPeriod1, const QString& endPeriod1,
                         QDate start2, QDate end2, const QString& startPeriod2, const QString& endPeriod2)
{
    if (end1 < start2 || start1 > end2)
        return false;
    const bool singleDays = _isSameDay(start1, end1) && _isSameDay(start2, end2);
    if (singleDays && _isSameDay(start1, start2))
        return _isTimePeriodOverlap(startPeriod1, endPeriod1, startPeriod2, endPeriod2);
    return true;
}

} // namespace

bool spansOverlap(const LeaveSpan& a, const LeaveSpan& b)
{
    return _isDateRangeOverlap(a.startDate, a.endDate, a.startPeriod, a.endPeriod, b.startDate, b.endDate,
                               b.startPeriod, b.endPeriod);
}

LeaveSpan spanOf(const LeaveRecord& record)
{
    return {record.startDate.date(), record.startPeriod, record.endDate.date(), record.endPeriod};
}

std::optional<LeaveRecord> findConflict(const QList<LeaveRecord>& ownRecords, const LeaveSpan& span,
                                        bool isRevocation, const std::optional<QString>& skipId)
{
    for (const LeaveRecord& record : ownRecords) {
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
    for (const LeaveRecord& record : ownRecords) {
        if (record.leaveType == leaveType && !record.isRevoked)
            return record;
    }
    return std::nullopt;
}

bool revocationFits(const LeaveSpan& revocation, const LeaveRecord& target)
{
    const LeaveSpan bounds = spanOf(target);
    if (revocation.startDate < bounds.startDate || revocation.endDate > bounds.endDate)
        return false;
    // A whole first day holds both of its halves, so any start period on it lies inside.
    if (_isSameDay(revocation.startDate, bounds.startDate) && bounds.startPeriod != kFullDay &&
        _periodToNumber(revocation.startPeriod) < _periodToNumber(bounds.startPeriod))
        return false;
    if (_isSameDay(revocation.endDate, bounds.endDate) &&
        _periodToNumber(revocation.endPeriod) > _periodToNumber(bounds.endPeriod))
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

// ---- Parental leave ----

Verdict parentalWindowVerdict(const QList<ParentalLeaveInfo>& infos, const Owner& typed, QDate startDate,
                              QDate endDate)
{
    if (const std::optional<ParentalLeaveInfo> active = activeEntitlement(infos, typed)) {
        const EntitlementWindow window = entitlementWindow(*active);
        if (!window.start)
            return {Verdict::Refuse, kParentalStartMissing};
        if (!window.contains(startDate, endDate))
            return {Verdict::Refuse, kParentalOutsideWindow};
        return {Verdict::Pass, {}};
    }
    const std::optional<ParentalLeaveInfo> lapsed = lapsedEntitlement(infos, typed);
    if (!lapsed)
        return {Verdict::Refuse, kParentalNone};
    if (entitlementWindow(*lapsed).contains(startDate, endDate))
        return {Verdict::Notice, kParentalLapsedAllowed};
    return {Verdict::Refuse, kParentalOutsideWindow};
}

// ---- Annual quota ----

std::optional<QString> annualQuotaRefusal(const AnnualLeaveStats& stats, double days,
                                          const std::optional<QString>& editedId)
{
    if (!editedId) {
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

// ---- Preview lines ----

ParentalPreviewStart parentalPreviewStart(const PreviewForm& form, const QList<ParentalLeaveInfo>& infos,
                                          QDate today)
{
    ParentalPreviewStart start;
    if (form.isRevocation || form.leaveType != kParentalLeave) {
        start.done = PreviewLines{.clearBoth = true};
        return start;
    }
    if (form.typed.id.isEmpty() && form.typed.name.isEmpty()) {
        start.done = PreviewLines{.error = kPreviewNeedsEmployee};
        return start;
    }
    const std::optional<ParentalLeaveInfo> active = activeEntitlement(infos, form.typed);
    if (!active) {
        const std::optional<ParentalLeaveInfo> lapsed = lapsedEntitlement(infos, form.typed);
        if (lapsed && form.startDate && form.endDate &&
            entitlementWindow(*lapsed).contains(*form.startDate, *form.endDate))
            start.done = PreviewLines{.clearError = true, .unblock = true, .info = kParentalLapsedAllowed};
        else
            start.done = PreviewLines{.error = kParentalNoQuota};
        return start;
    }
    // The preview asks for an explicit end; the submission falls back to the default one.
    start.window = storedWindow(*active);
    if (!start.window.start || !start.window.end) {
        start.done = PreviewLines{.error = kParentalIncomplete};
        return start;
    }
    start.quota = entitlementQuota(*active);
    const int year = form.startDate ? form.startDate->year() : today.year();
    start.usedQuery = ownRecordsQuery(form.typed, kParentalLeave, year, year);
    return start;
}

PreviewLines parentalPreviewFinish(const ParentalPreviewStart& start, const PreviewForm& form, double used,
                                   double days)
{
    if (start.done)
        return *start.done;
    const double remaining = start.quota - used;
    if (!(remaining > 0))
        return {.error = parentalUsedUpText(start.quota)};
    const QString summary = parentalSummaryText(start.quota, used, remaining);
    if (!form.startDate || !form.endDate)
        return {.info = summary};
    if (!start.window.contains(*form.startDate, *form.endDate))
        return {.error = kParentalOutsideWindow};
    if (exceedsBalance(days, remaining))
        return {.info = summary, .error = kParentalOverRemaining};
    return {.clearError = true, .info = summary};
}

QString parentalSummaryText(double quota, double used, double remaining)
{
    return QStringLiteral("该员工当前可休育儿假") + previewNumberText(quota) + QStringLiteral("天，已休") +
           previewNumberText(used) + QStringLiteral("天，剩余") + previewNumberText(remaining) +
           QStringLiteral("天。");
}

QString parentalUsedUpText(double quota)
{
    return QStringLiteral("该员工当前可休育儿假") + previewNumberText(quota) +
           QStringLiteral("天，今年额度已经休完。");
}

bool compensatoryPreviewRuns(const PreviewForm& form)
{
    return !form.isRevocation && form.leaveType == kCompensatoryLeave &&
           !(form.typed.id.isEmpty() && form.typed.name.isEmpty());
}

PreviewLines compensatoryPreviewLines(double balance, double days)
{
    PreviewLines lines{.clearError = true};
    lines.info = balance > corvane::kDayTolerance ? compensatoryBalanceText(balance) : kCompensatoryNone;
    if (exceedsBalance(days, balance))
        lines.error = kCompensatoryInsufficient;
    return lines;
}

QString compensatoryBalanceText(double balance)
{
    return QStringLiteral("该员工还可以补休") + previewNumberText(balance) + QStringLiteral("天。");
}

} // namespace leave_registration
