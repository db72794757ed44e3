#pragma once

// The checks of a submission and of the live previews: the employee's own records, the
// cross-year rule, the overlap test at half-day granularity, the revocation target and its
// bounds, the parental-leave entitlement window, the annual quota and the compensatory
// balance. Plain functions over plain values; the tab does the reading and the showing.

#include "models/leave_record.h"
#include "models/parental_leave_info.h"
#include "services/compensatory_balance.h"
#include "services/database_service.h"
#include "services/leave_statistics.h"
#include "services/own_records.h"
#include "services/parental_entitlement.h"
#include "widgets/leave_registration/leave_registration_rules.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace leave_registration {

using own_records::Owner;

// ---- Cross-year rule ----

// Only shift/flexible-work staff are bound by it, and not for "探亲假", "产假" or a
// revocation.
bool crossYearRefused(bool isRevocation, bool shiftFlexActive, const QString& leaveType, QDate startDate,
                      QDate endDate);

// ---- Overlap ----

// Ranges that share a day overlap whatever their periods, except two single-day ranges on
// the same day, which overlap by their half days.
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

// The outcome of a check: go on, go on after a notice in the success style, or refuse.
struct Verdict {
    enum Kind { Pass, Notice, Refuse };
    Kind kind = Pass;
    QString message;
};
// The submission's entitlement window, for a parental leave that is no revocation.
Verdict parentalWindowVerdict(const QList<ParentalLeaveInfo>& infos, const Owner& typed, QDate startDate,
                              QDate endDate);

// ---- Annual quota ----

// A new "年假" fails when its days exceed "remaining"; an edited one when they exceed the
// quota less the days used without the edited record's own contribution: the signed days of
// the entry with its id among the statistics' records, or 0 when it is not counted there.
// Gives the refusal text, or nullopt when the leave fits.
std::optional<QString> annualQuotaRefusal(const AnnualLeaveStats& stats, double days,
                                          const std::optional<QString>& editedId = std::nullopt);
QString annualQuotaMessage(double quota, double used, double available);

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
    parental_leave::EntitlementWindow window; // the active entitlement's, without the default end
    LeaveRecordQuery usedQuery;
};
ParentalPreviewStart parentalPreviewStart(const PreviewForm& form, const QList<ParentalLeaveInfo>& infos,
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
