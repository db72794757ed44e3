/*
 * Runs the checks on a registration and then writes it, all in one transaction. saveRegistration
 * hands the job to the database, the job calls saveWithStoredChecks, and that asks
 * storedCheckOutcome for a reason to stop before it inserts or updates. The first check that
 * objects decides the outcome, so the order of the checks also decides which message the clerk
 * sees.
 */
#include "services/registration_save.h"

#include "core/sql.h"
#include "services/compensatory_balance.h"
#include "services/database_service.h"
#include "services/leave_calculation_service.h"
#include "services/own_records.h"

#include <QSqlDatabase>

#include <functional>

namespace registration {

using namespace compensatory_balance;
using namespace own_records;

namespace {

SaveOutcome refused(QString message)
{
    return {SaveOutcome::Refused, std::move(message)};
}

// The checks in the order the form has always run them; none when the save may go on.
std::optional<SaveOutcome> storedCheckOutcome(const QSqlDatabase& db, const RegistrationSave& save,
                                              const corvane::Clock& clock)
{
    const LeaveDraft& draft = save.draft;
    const Owner owner{save.employee.id, save.employee.name};
    // Read once without a type or year, because both the overlap check and the search for the
    // revocation target work on this list.
    const QList<LeaveRecord> own = readOwnLeaveRecords(db, owner, ownRecordsQuery(owner), clock);
    if (const auto conflict = findConflict(own, draft.span, draft.isRevocation, save.editedId))
        return refused(conflictMessage(*conflict, draft.isRevocation));
    // Comes after the overlap check, so an unchanged edit that overlaps another record is refused
    // rather than reported as unchanged.
    if (save.editedId && save.edited && editUnchanged(*save.edited, save.employee, draft))
        return SaveOutcome{SaveOutcome::Unchanged, {}};
    if (!draft.isRevocation && draft.leaveType == kCompensatoryLeave && !save.beyondBalanceConfirmed) {
        // The days taken are read for last year and this year: in 2025, for 2024 and 2025. The
        // edited record's id goes along to signedDaysSum so that its old days are not held against
        // its new ones.
        const int year = save.today.year();
        const QList<LeaveRecord> taken =
            readOwnLeaveRecords(db, owner, ownRecordsQuery(owner, kCompensatoryLeave, year - 1, year), clock);
        if (exceedsBalance(draft.days, save.earnedCompensatory - signedDaysSum(taken, save.editedId)))
            return SaveOutcome{SaveOutcome::BeyondBalance, {}};
    }
    if (!draft.isRevocation && draft.leaveType == kAnnualLeave) {
        // The quota year is that of the leave's first day, not today's: a leave from 30 December
        // to 2 January is tested against the old year.
        const AnnualLeaveStats stats = LeaveCalculationService::readEmployeeAnnualLeaveStats(
            db, save.employee.id, draft.span.startDate.year(), clock);
        if (const auto refusal = annualQuotaRefusal(stats, draft.days, save.editedId))
            return refused(*refusal);
    }
    if (draft.isRevocation) {
        const std::optional<LeaveRecord> target = revocationTarget(own, draft.leaveType);
        if (!target)
            return refused(noRevocationTargetMessage(draft.leaveType));
        if (!revocationFits(draft.span, *target))
            return refused(revocationBoundsMessage(*target));
    }
    return std::nullopt;
}

} // namespace

SaveOutcome saveWithStoredChecks(QSqlDatabase& db, const RegistrationSave& save, const corvane::Clock& clock)
{
    // Opened before the first read, so that the checks and the write belong to the same
    // transaction.
    corvane::SqlTransaction transaction(db);
    if (std::optional<SaveOutcome> stop = storedCheckOutcome(db, save, clock))
        return *stop; // rolled back: only reads were made
    if (save.editedId) {
        const int changed = DatabaseService::writeLeaveRecordEdit(
            db, buildEditedRecord(save.draft, save.employee, *save.editedId), save.editor, clock);
        // No row carried the id any more. Returning here skips the commit.
        if (changed == 0)
            return SaveOutcome{SaveOutcome::EditedRecordGone, {}};
    } else {
        DatabaseService::writeNewLeaveRecord(
            db, buildNewRecord(save.draft, save.employee, save.editor, save.now), clock);
    }
    // Saved is reported only after the commit has returned; if it raises, the caller gets the
    // exception and no outcome.
    transaction.commit();
    return SaveOutcome{};
}

QCoro::Task<SaveOutcome> saveRegistration(DatabaseService& database, RegistrationSave save)
{
    // The job owns its copies of the save and the clock, so it does not depend on this coroutine's
    // parameters while it runs elsewhere.
    std::function<SaveOutcome(QSqlDatabase&)> job = [save = std::move(save),
                                                     clock = database.clock()](QSqlDatabase& db) {
        return saveWithStoredChecks(db, save, clock);
    };
    co_return co_await database.run(std::move(job));
}

} // namespace registration
