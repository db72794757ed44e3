/*
 * Compares a change stamp taken before a read with a fresh one, both obtained on the database
 * worker, to tell whether another connection has committed in between.
 */
#include "services/copy_freshness.h"

#include "services/database_service.h"

#include <QSqlDatabase>

#include <functional>

namespace {

QCoro::Task<corvane::ChangeStamp> stampOf(DatabaseService& database)
{
    return database.run<corvane::ChangeStamp>(std::function<corvane::ChangeStamp(QSqlDatabase&)>(
        [](QSqlDatabase& db) { return corvane::ChangeStamp::of(db); }));
}

// Takes the pointer and the stamp by value, so both live in the coroutine's frame across the
// suspension.
QCoro::Task<bool> staleSince(DatabaseService* database, std::optional<corvane::ChangeStamp> readAt)
{
    if (!readAt)
        co_return true;
    const corvane::ChangeStamp now = co_await stampOf(*database);
    co_return now.othersCommittedSince(*readAt);
}

} // namespace

QCoro::Task<corvane::ChangeStamp> CopyFreshness::stampBeforeRead() const
{
    return stampOf(*_database);
}

QCoro::Task<bool> CopyFreshness::isStale() const
{
    return staleSince(_database, _readAt);
}
