#pragma once

// The shared list of shift/flexible-work staff ("shiftFlexMembers" in system_config, a JSON
// array of employee ids): its text form, the registration tab's membership tests and what a
// click on the tab's checkbox does to it.

#include "services/database_service.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <optional>

namespace leave_registration {

inline const QString kShiftFlexMembersKey = QStringLiteral("shiftFlexMembers");

// The stored member list: nullopt when the text is missing or empty, not JSON or not a
// list; else each element in its text form (a number as its decimal text). A reload takes
// nullopt as an empty list; a re-read after a lookup changes nothing on nullopt.
std::optional<QStringList> decodeMemberList(const std::optional<QString>& storedText);
QString encodeMemberList(const QStringList& members);

// The membership test: both sides trimmed, without regard to case; never for an empty id.
bool _isShiftFlexMember(const QStringList& members, const QString& id);
// Whether an entry equals the id without regard to case, entries and id as they are.
bool isListedAsStored(const QStringList& members, const QString& id);
// The box is ticked, or the trimmed typed id is a member.
bool _isShiftFlexActiveForCurrent(bool treatAsShiftFlex, const QStringList& members, const QString& idText);

// A click on the shift/flexible-work box for a trimmed, non-empty id, decided over a list.
struct ShiftFlexChange {
    enum Outcome { Unchanged, Added, Removed };
    Outcome outcome = Unchanged;
    QStringList members; // the list after the change (the given one when Unchanged)
};
// Ticking appends the id unless an entry equals it as stored; unticking removes every
// entry that the membership test matches.
ShiftFlexChange decideShiftFlexChange(const QStringList& members, const QString& id, bool ticked);

// The click applied to the stored list: the read, the decision and the write run as one job
// on the database worker, so members that another tab stored since this tab last read the
// list survive. Nothing is written when nothing changes. A damaged stored text counts as
// an empty list, as a reload reads it. Gives the decision with the list as stored now;
// raises the database's error when the read or the write fails.
QCoro::Task<ShiftFlexChange> applyShiftFlexClick(DatabaseService& database, QString id, bool ticked);

} // namespace leave_registration
