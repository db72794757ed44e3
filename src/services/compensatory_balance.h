#pragma once

// The compensatory balance: the overtime entries that earn an employee compensatory days
// inside the balance window, and the sum of them as the registration checks and previews
// ask it.

#include "core/moment.h"
#include "models/overtime_record.h"
#include "services/database_service.h"
#include "services/own_records.h"

#include <QCoroTask>
#include <QDate>
#include <QHash>
#include <QList>
#include <QString>

#include <memory>

class StorageService;

namespace compensatory_balance {

using own_records::Owner;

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
    // Positions of the entries whose id or name can match the owner, in list order.
    QList<qsizetype> candidates(const Owner& owner) const;

    QList<OvertimeRecord> _entries;
    // Positions in the list by the lower-case text of the entry's id and of its name, the
    // form in which ownsOvertime compares them.
    QHash<QString, QList<qsizetype>> _byId;
    QHash<QString, QList<qsizetype>> _byName;
};
// The days ask for more than the balance (with 1e-9 of slack).
bool exceedsBalance(double days, double balance);

// The compensatory days that the stored overtime entries (as the storage's
// getOvertimeRecords gives them) earn an owner inside the window. One job on the database
// worker reads the stored text, decodes and groups it by owner only when it differs from
// the text decoded last, and sums the owner's entries there, so a change of the form
// neither decodes the whole list again nor walks it on the user-interface thread.
QCoro::Task<double> storedEarnedCompensatoryDays(StorageService& storage, Owner owner, OvertimeMatch match,
                                                 BalanceWindow window);
// What an owner's balance is made of: the days earned inside the window, as
// storedEarnedCompensatoryDays gives them, and the owner's records that take from it, as
// own_records::ownLeaveRecords gives them for `takenQuery`.
struct StoredBalance {
    double earned = 0;
    QList<LeaveRecord> taken;
};
// Both read in one job on the database worker, so that a preview waits for one round trip.
// Raises what the records' read raises.
QCoro::Task<StoredBalance> storedBalance(StorageService& storage, Owner owner, OvertimeMatch match,
                                         BalanceWindow window, LeaveRecordQuery takenQuery);
// The stored overtime list decoded and grouped by owner, from the same kept decoding.
QCoro::Task<std::shared_ptr<const OvertimeOwnerIndex>> storedOvertimeIndex(StorageService& storage);

} // namespace compensatory_balance
