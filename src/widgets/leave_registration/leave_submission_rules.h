#pragma once

// The checks of a submission and of the live previews: the employee's own records, the
// cross-year rule, the overlap test at half-day granularity, the revocation target and its
// bounds, the parental-leave entitlement window, the annual quota and the compensatory
// balance. Plain functions over plain values; the tab does the reading and the showing.

#include "core/json.h"
#include "core/moment.h"
#include "models/leave_record.h"
#include "models/overtime_record.h"
#include "services/database_service.h"
#include "services/leave_statistics.h"
#include "widgets/leave_registration/leave_registration_rules.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace leave_registration {

// ---- The employee's own records ----

// Whose records a check looks at: the submission passes the resolved employee's id and
// name; the previews the typed (trimmed) texts, and without an id they go by the name.
struct Owner {
    QString id;
    QString name;
};

// The search for an owner's records: by the id alone when there is one (so that records
// stored under an earlier spelling of the name are found), else by the name; optionally
// one leave type and the records whose days touch the years from `fromYear` to `toYear`.
LeaveRecordQuery ownRecordsQuery(const Owner& owner, const std::optional<QString>& leaveType = std::nullopt,
                                 std::optional<int> fromYear = std::nullopt,
                                 std::optional<int> toYear = std::nullopt);
// Of the rows found, the owner's own: the id equal without regard to case, or without an
// id the name equal without regard to case. Order kept (newest creation first).
QList<LeaveRecord> ownRecords(const QList<LeaveRecord>& rows, const Owner& owner);
// The signed sum of the records' days (revocations subtract), leaving out the record with
// the id `skipId` (the record being edited).
double signedDaysSum(const QList<LeaveRecord>& records, const std::optional<QString>& skipId = std::nullopt);

// ---- Cross-year rule ----

// Only shift/flexible-work staff are bound by it, and not for "探亲假", "产假" or a
// revocation.
bool crossYearRefused(bool isRevocation, bool shiftFlexActive, const QString& leaveType, QDate startDate,
                      QDate endDate);

// ---- Overlap ----

bool _isTimePeriodOverlap(const QString& startPeriod1, const QString& endPeriod1, const QString& startPeriod2,
                          const QString& endPeriod2);
// Ranges that share a day overlap whatever their periods, except two single-day ranges on
// the same day, which overlap by their half days.
bool _isDateRangeOverlap(QDate start1, QDate end1, const QString& startPeriod1, const QString& endPeriod1,
                         QDate start2, QDate end2, const QString& startPeriod2, const QString& endPeriod2);
bool spansOverlap(const LeaveSpan& a, const LeaveSpan& b);
LeaveSpan spanOf(const LeaveRecord& record);

// The first of the own records (in their order) that conflicts with the span: a leave
// conflicts only with records that are not revoked (_checkTimeOverlap), a revocation only
// with revoked ones (_checkRevocationOverlap). The record with `skipId` never conflicts.
std::optional<LeaveRecord> findConflict(const QList<LeaveRecord>& ownRecords, const LeaveSpan& span,
                                        bool isRevocation, const std::optional<QString>& skipId);
// "时间冲突：该员工在此时间段已有[撤销]请假记录\n冲突记录：<start> 至 <end> (<type>)"
QString conflictMessage(const LeaveRecord& conflict, bool isRevocation);

// ---- Revocation ----

// The newest own record of the type that is not revoked; only this one is tested.
std::optional<LeaveRecord> revocationTarget(const QList<LeaveRecord>& ownRecords, const QString& leaveType);
// The revocation lies inside the target, half days compared by their ordering codes.
// A target that starts "全天" takes any start period on its first day.
bool revocationFits(const LeaveSpan& revocation, const LeaveRecord& target);
// "撤销失败：该员工没有 <type> 类型的请假记录"
QString noRevocationTargetMessage(const QString& leaveType);
QString revocationBoundsMessage(const LeaveRecord& target);

// ---- Parental leave ----

// A day text read with yyyy-MM-dd after trimming; none for anything else.
std::optional<QDate> _parseDateStr(const QString& text);

// The ParentalLeaveInfo entries that belong to the typed employee: the first active entry
// of the id, else the first active entry of the name. The registration form takes any entry
// of the name; the query statistics only entries without an id, so that a namesake's
// entitlement is never shown.
enum class NameFallback { AnyEntry, OnlyEntriesWithoutId };
std::optional<corvane::Json> activeEntitlement(const QList<corvane::Json>& infos, const Owner& typed,
                                               NameFallback fallback = NameFallback::AnyEntry);
std::optional<corvane::Json> lapsedEntitlement(const QList<corvane::Json>& infos, const Owner& typed);

struct EntitlementWindow {
    std::optional<QDate> start;
    std::optional<QDate> end;
    // The leave lies inside: its first day not before the start, its last not after the end.
    bool contains(QDate startDate, QDate endDate) const;
};
// The window start: `startDate`, or `birthDate` only when `startDate` has no value at all.
std::optional<QDate> windowStart(const corvane::Json& info);
// The window with the default end: without a readable `endDate`, three years after the
// start less one day (a start on 29 February ends on 28 February).
EntitlementWindow entitlementWindow(const corvane::Json& info);
// The entitlement's yearly days: `quota` as text, trimmed, as a number; 0 otherwise.
double entitlementQuota(const corvane::Json& info);

// The outcome of a check: go on, go on after a notice in the success style, or refuse.
struct Verdict {
    enum Kind { Pass, Notice, Refuse };
    Kind kind = Pass;
    QString message;
};
// The submission's entitlement window, for a parental leave that is no revocation.
Verdict parentalWindowVerdict(const QList<corvane::Json>& infos, const Owner& typed, QDate startDate,
                              QDate endDate);

// ---- Annual quota ----

// A new "年假" fails when its days exceed "remaining"; an edited one when they exceed the
// quota less the days used without the edited record's own contribution: the signed days of
// the entry with its id among the statistics' records, or 0 when it is not counted there.
// Gives the refusal text, or nullopt when the leave fits.
std::optional<QString> annualQuotaRefusal(const AnnualLeaveStats& stats, double days,
                                          const std::optional<QString>& editedId = std::nullopt);
QString annualQuotaMessage(double quota, double used, double available);

// ---- Compensatory balance ----

// From 1 January of the year before today's, 00:00:00, to 31 December of today's year,
// 23:59:59: the window runs from today, not from the leave's dates.
struct BalanceWindow {
    corvane::Moment start;
    corvane::Moment end;
};
BalanceWindow balanceWindow(QDate today);
// An entry counts unless it ends before the window or starts after it; a missing or
// unreadable moment counts as the window's own bound.
bool touchesWindow(const OvertimeRecord& entry, const BalanceWindow& window);

// Which overtime entries belong to an employee. The submission takes those whose id or
// whose name equals the employee's; the previews those of the typed id, else of the typed
// name; the query statistics those of the id, and by the name only entries without an id.
// An empty text (after trimming) never matches, so an employee stored without a name does
// not collect the entries without one.
enum class OvertimeMatch { IdOrName, TypedIdElseName, IdElseNameWithoutId };
bool ownsOvertime(const OvertimeRecord& entry, const Owner& owner, OvertimeMatch match);
// The compensatory days earned inside the window.
double earnedCompensatoryDays(const QList<OvertimeRecord>& entries, const Owner& owner, OvertimeMatch match,
                              const BalanceWindow& window);
// One decoded overtime list grouped by owner, for the sums that every change of the form
// asks again: only the entries whose id or name can match are visited, in list order, so
// each sum equals earnedCompensatoryDays over the whole list to the last bit.
class OvertimeOwnerIndex {
public:
    explicit OvertimeOwnerIndex(QList<OvertimeRecord> entries);
    double earnedCompensatoryDays(const Owner& owner, OvertimeMatch match, const BalanceWindow& window) const;
    // Whether any of the owner's entries lies in the window, whatever its days.
    bool anyInWindow(const Owner& owner, OvertimeMatch match, const BalanceWindow& window) const;

private:
    QList<qsizetype> candidates(const Owner& owner) const;

    QList<OvertimeRecord> _entries;
    // Positions in the list by the lower-case text of the entry's id and of its name, the
    // form in which ownsOvertime compares them.
    QHash<QString, QList<qsizetype>> _byId;
    QHash<QString, QList<qsizetype>> _byName;
};
// The days ask for more than the balance (with 1e-9 of slack).
bool exceedsBalance(double days, double balance);

// ---- Preview lines ----

// What a preview does to the two timed lines, applied in this order.
struct PreviewLines {
    bool clearBoth = false;       // empty both lines (nothing else done)
    bool clearError = false;      // empty the error line
    bool unblock = false;         // also lift the submit block of an earlier error line
    std::optional<QString> info;  // then an info line with this text
    std::optional<QString> error; // then an error line with this text
};

// The form as the previews read it.
struct PreviewForm {
    Owner typed; // trimmed texts of the two employee fields
    std::optional<QString> leaveType;
    bool isRevocation = false;
    std::optional<QDate> startDate;
    std::optional<QDate> endDate;
};

// The parental preview up to its read of the used days: either final lines, or the active
// entitlement's quota and window and the search for the year's "育儿假" records.
struct ParentalPreviewStart {
    std::optional<PreviewLines> done;
    double quota = 0;
    EntitlementWindow window; // the active entitlement's, without the default end
    LeaveRecordQuery usedQuery;
};
ParentalPreviewStart parentalPreviewStart(const PreviewForm& form, const QList<corvane::Json>& infos,
                                          QDate today);
// The rest, with the used days and the days asked for (the field's, or the count when the
// field holds no positive number).
PreviewLines parentalPreviewFinish(const ParentalPreviewStart& start, const PreviewForm& form, double used,
                                   double days);
// "该员工当前可休育儿假<quota>天，已休<used>天，剩余<remaining>天。"
QString parentalSummaryText(double quota, double used, double remaining);
QString parentalUsedUpText(double quota);

// Whether the compensatory preview runs at all ("补休", no revocation, an id or a name).
bool compensatoryPreviewRuns(const PreviewForm& form);
// The lines for a balance and the days asked for.
PreviewLines compensatoryPreviewLines(double balance, double days);
// "该员工还可以补休<balance>天。"
QString compensatoryBalanceText(double balance);

} // namespace leave_registration
