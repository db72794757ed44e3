/*
 * Decides whether a leave period may be submitted and builds the lines the live previews show,
 * from values passed in by the caller. The parental preview has two halves with a read between
 * them: parentalPreviewStart either settles the lines or returns quota, window and a search, the
 * caller runs that search for the used days, and parentalPreviewFinish turns them into lines. The
 * compensatory preview needs a single call once its balance is known, with compensatoryPreviewRuns
 * as the gate before it.
 */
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
    // A shift/flexible-work leave from 30 December 2024 to 2 January 2025 is refused because 2024
    // differs from 2025. The length of the leave plays no part.
    return !isRevocation && shiftFlexActive && !alwaysIncludesHolidays(leaveType) &&
           startDate.year() != endDate.year();
}

// ---- Parental leave ----

Verdict parentalWindowVerdict(const QList<ParentalLeaveInfo>& infos, const Owner& typed, QDate startDate,
                              QDate endDate)
{
    // An active entitlement settles the matter inside this block: days outside its window are
    // refused without looking at a lapsed one.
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
        // Matches the Notice outcome of parentalWindowVerdict: days inside a lapsed window can
        // still go in, so the submit block of an earlier error has to be lifted too. If a date is
        // missing or the days fall outside, the quota error is shown instead.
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
    // The used days are searched in one year only, that of the start date: a start on 30 December
    // 2025 searches 2025 even when today is already in 2026.
    const int year = form.startDate ? form.startDate->year() : today.year();
    start.usedQuery = ownRecordsQuery(form.typed, kParentalLeave, year, year);
    return start;
}

PreviewLines parentalPreviewFinish(const ParentalPreviewStart& start, const PreviewForm& form, double used,
                                   double days)
{
    // Lines settled by the first half win. In that case quota and window still hold their
    // defaults, so nothing below may use them.
    if (start.done)
        return *start.done;
    const double remaining = start.quota - used;
    // Written as a negation so that a remainder that is not a number also counts as used up. Quota
    // 10 with 10 used leaves 0 and ends here.
    if (!(remaining > 0))
        return {.error = parentalUsedUpText(start.quota)};
    const QString summary = parentalSummaryText(start.quota, used, remaining);
    if (!form.startDate || !form.endDate)
        return {.info = summary};
    if (!start.window.contains(*form.startDate, *form.endDate))
        return {.error = kParentalOutsideWindow};
    // With quota 10 and 7 used, 3 remain. A request beyond that keeps the summary and adds the
    // error, so the numbers behind the refusal stay visible.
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
    // A balance within the tolerance of zero, or below it, reads as none at all rather than as a
    // tiny or negative number of days.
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
