#pragma once

// What a registration saves and the checks its save makes against the employee's stored
// records: the overlap at half-day granularity, the revocation target and its bounds and
// the annual quota, with their refusal texts; and the record a submission builds. Plain
// functions over plain values: the save (registration_save.h) does the reading.

#include "core/moment.h"
#include "models/employee.h"
#include "models/leave_record.h"
#include "services/leave_statistics.h"

#include <QDate>
#include <QList>
#include <QString>

#include <optional>

namespace registration {

// Leave types that the rules single out.
inline const QString kAnnualLeave = QStringLiteral("年假");
inline const QString kCompensatoryLeave = QStringLiteral("补休");
inline const QString kParentalLeave = QStringLiteral("育儿假");

inline const QString kFullDay = QStringLiteral("全天");
inline const QString kMorning = QStringLiteral("上午");
inline const QString kAfternoon = QStringLiteral("下午");

// A leave's days and half-day periods.
struct LeaveSpan {
    QDate startDate;
    QString startPeriod;
    QDate endDate;
    QString endPeriod;
};

// What the form asks for, read from its fields.
struct LeaveDraft {
    QString leaveType;
    LeaveSpan span;
    double days = 0;
    QString reason; // as typed
    bool isRevocation = false;
};

// ---- The record a submission builds ----

// The reason stored for a new revocation: the trimmed reason followed by "；撤销请休假记录",
// or that text alone.
QString revocationReason(const QString& reason);
// A new leave or revocation: the current time in milliseconds as its id (the insert assigns
// the stored one), the signed-in user as editor and `now` as edit time.
LeaveRecord buildNewRecord(const LeaveDraft& draft, const Employee& employee, const QString& editor,
                           const corvane::Moment& now);
// The edited record: its id, the employee and the form; editor, edit time and creation time
// are left to the update.
LeaveRecord buildEditedRecord(const LeaveDraft& draft, const Employee& employee, const QString& editedId);
// The edit changes nothing: same employee texts, type, days, periods, days within 1e-9,
// trimmed reason and revoked flag.
bool editUnchanged(const LeaveRecord& editing, const Employee& employee, const LeaveDraft& draft);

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

// ---- Annual quota ----

// A new "年假" fails when its days exceed "remaining"; an edited one when they exceed the
// quota less the days used without the edited record's own contribution: the signed days of
// the entry with its id among the statistics' records, or 0 when it is not counted there.
// Gives the refusal text, or nullopt when the leave fits.
std::optional<QString> annualQuotaRefusal(const AnnualLeaveStats& stats, double days,
                                          const std::optional<QString>& editedId = std::nullopt);
QString annualQuotaMessage(double quota, double used, double available);

} // namespace registration
