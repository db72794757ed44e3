// The shift/flexible-work member list, kept in system_config only.

#include "services/storage_service.h"

#include "core/sql.h"
#include "services/config_keys.h"
#include "services/database_service.h"
#include "services/storage_internal.h"

#include <functional>

using shift_flex::ShiftFlexChange;

// The nullopt comes from decodeMemberList, so a caller can tell it from a decoded list;
// applyShiftFlexClick treats that nullopt as an empty list.
QCoro::Task<std::optional<QStringList>> StorageService::getShiftFlexMembers()
{
    co_return shift_flex::decodeMemberList(
        co_await _database->getSystemConfig(corvane::config::shiftFlexMembers));
}

// Passes the database's own task on and leaves the stored text undecoded.
QCoro::Task<std::optional<QString>> StorageService::getShiftFlexMembersText()
{
    return _database->getSystemConfig(corvane::config::shiftFlexMembers);
}

// Replaces the whole list without reading the old one; a change to one member belongs in
// applyShiftFlexClick, which reads and writes within a single job.
QCoro::Task<void> StorageService::saveShiftFlexMembers(QStringList members)
{
    const corvane::storage::SettingWrite write = corvane::storage::shiftFlexMembersWrite(members);
    co_await _database->setSystemConfig(write.key, *write.databaseText);
}

QCoro::Task<ShiftFlexChange> StorageService::applyShiftFlexClick(QString id, bool ticked)
{
    // Jobs run one at a time on the worker, so nothing is written between this read and write.
    std::function<ShiftFlexChange(QSqlDatabase&)> job = [id, ticked](QSqlDatabase& db) {
        const QString& key = corvane::config::shiftFlexMembers;
        // A nullopt list becomes an empty one, so a tick can start the list.
        ShiftFlexChange change = shift_flex::decideShiftFlexChange(
            shift_flex::decodeMemberList(corvane::selectConfigValue(db, key)).value_or(QStringList{}), id,
            ticked);
        // An unchanged outcome skips the write and leaves the stored text exactly as it was.
        if (change.outcome != ShiftFlexChange::Unchanged)
            corvane::writeConfigValue(db, key, shift_flex::encodeMemberList(change.members));
        return change;
    };
    co_return co_await _database->run<ShiftFlexChange>(std::move(job));
}
