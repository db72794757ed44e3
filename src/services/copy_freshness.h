#pragma once

#include "services/change_stamp.h"

#include <QCoroTask>

#include <optional>

class DatabaseService;

// Whether the lists a tab keeps (employees, option lists, holidays, members, entitlements,
// accounts) may be older than the database. A read of them takes `stampBeforeRead()` first
// and hands it to `readAt` once it has succeeded, so that a commit made while it ran counts
// as one made after it. The object outlives no database service it was given.
class CopyFreshness {
public:
    explicit CopyFreshness(DatabaseService* database)
        : _database(database)
    {
    }

    QCoro::Task<corvane::ChangeStamp> stampBeforeRead() const;
    void readAt(const corvane::ChangeStamp& stamp) { _readAt = stamp; }
    // True before the first read and once another connection has committed since it; a
    // failure to reach the database reaches the caller. Touches nothing of this object after
    // it has started, so the caller may go away meanwhile.
    QCoro::Task<bool> isStale() const;

private:
    DatabaseService* _database;
    std::optional<corvane::ChangeStamp> _readAt;
};
