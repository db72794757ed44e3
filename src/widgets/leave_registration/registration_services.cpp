#include "widgets/leave_registration/registration_services.h"

#include "core/console.h"
#include "core/errors.h"
#include "core/sql.h"
#include "services/database_service.h"
#include "services/storage_service.h"
#include "widgets/leave_registration/leave_registration_rules.h"

#include <QMutex>
#include <QMutexLocker>
#include <QSqlDatabase>

#include <algorithm>
#include <memory>

namespace {

// What tells whether anything in the database may have changed since a read: the open
// connection (each open has a name of its own), the rows changed through it so far, and
// SQLite's count of commits made through other connections.
struct ChangeStamp {
    QString connection;
    qint64 ownChanges = -1;
    qint64 otherCommits = -1;
    bool operator==(const ChangeStamp&) const = default;
};

ChangeStamp changeStamp(const QSqlDatabase& db)
{
    ChangeStamp stamp;
    stamp.connection = db.connectionName();
    const QList<corvane::Row> own = corvane::selectRows(db, QStringLiteral("SELECT total_changes() AS n"));
    const QList<corvane::Row> other = corvane::selectRows(db, QStringLiteral("PRAGMA data_version"));
    stamp.ownChanges = own.isEmpty() ? -1 : own.first().value(QStringLiteral("n")).toLongLong();
    stamp.otherCommits =
        other.isEmpty() ? -1 : other.first().value(QStringLiteral("data_version")).toLongLong();
    return stamp;
}

// The overtime list decoded last, grouped by owner, with the bytes it came from and the
// database's change stamp when they were read. Touched only inside worker jobs; the lock
// guards against a second database service's worker in tests.
struct DecodedOvertime {
    QMutex lock;
    std::optional<ChangeStamp> stamp;
    QByteArray bytes; // UTF-8, as stored
    std::shared_ptr<const leave_registration::OvertimeOwnerIndex> index;
};

std::shared_ptr<DecodedOvertime> decodedOvertime()
{
    static const auto decoded = std::make_shared<DecodedOvertime>();
    return decoded;
}

// The entries of the stored text, or null where the storage service's own reading applies
// (no text, an empty one, or one that is not a list of objects). Four megabytes of list are
// read again only when the database has changed since the last read, and decoded again
// only when their bytes differ from those decoded last.
std::shared_ptr<const leave_registration::OvertimeOwnerIndex> decodeStoredOvertime(QSqlDatabase& db,
                                                                                   DecodedOvertime& decoded)
{
    const QMutexLocker locker(&decoded.lock);
    const ChangeStamp stamp = changeStamp(db);
    if (decoded.index && decoded.stamp == stamp)
        return decoded.index;
    decoded.stamp.reset();
    const QList<corvane::Row> rows = corvane::selectRows(
        db, QStringLiteral("SELECT CAST(value AS BLOB) AS bytes FROM system_config WHERE key = ?"),
        {QStringLiteral("overtime_records")});
    const QByteArray bytes =
        rows.isEmpty() ? QByteArray() : rows.first().value(QStringLiteral("bytes")).toByteArray();
    if (bytes.isEmpty())
        return nullptr;
    if (!decoded.index || decoded.bytes != bytes) {
        corvane::Json value;
        try {
            value = corvane::parseJson(bytes);
        } catch (const std::exception&) {
            return nullptr;
        }
        if (!value.is_array() ||
            !std::all_of(value.begin(), value.end(), [](const corvane::Json& e) { return e.is_object(); }))
            return nullptr;
        decoded.index = std::make_shared<const leave_registration::OvertimeOwnerIndex>(
            OvertimeRecord::listFromJson(value));
        decoded.bytes = bytes;
    }
    decoded.stamp = stamp;
    return decoded.index;
}

} // namespace

QCoro::Task<double> storedEarnedCompensatoryDays(leave_registration::Owner owner,
                                                 leave_registration::OvertimeMatch match,
                                                 leave_registration::BalanceWindow window)
{
    std::function<std::optional<double>(QSqlDatabase&)> job =
        [decoded = decodedOvertime(), owner, match, window](QSqlDatabase& db) -> std::optional<double> {
        const std::shared_ptr<const leave_registration::OvertimeOwnerIndex> index =
            decodeStoredOvertime(db, *decoded);
        if (!index)
            return std::nullopt;
        return index->earnedCompensatoryDays(owner, match, window);
    };
    std::optional<double> earned;
    try {
        earned = co_await DatabaseService::instance().run(std::move(job));
    } catch (const std::exception&) {
    }
    if (earned)
        co_return *earned;
    const QList<OvertimeRecord> entries =
        OvertimeRecord::listFromJson(co_await StorageService::getOvertimeRecords());
    co_return leave_registration::earnedCompensatoryDays(entries, owner, match, window);
}

QCoro::Task<std::shared_ptr<const leave_registration::OvertimeOwnerIndex>> storedOvertimeIndex()
{
    std::function<std::shared_ptr<const leave_registration::OvertimeOwnerIndex>(QSqlDatabase&)> job =
        [decoded = decodedOvertime()](QSqlDatabase& db) { return decodeStoredOvertime(db, *decoded); };
    std::shared_ptr<const leave_registration::OvertimeOwnerIndex> index;
    try {
        index = co_await DatabaseService::instance().run(std::move(job));
    } catch (const std::exception&) {
    }
    if (index)
        co_return index;
    co_return std::make_shared<const leave_registration::OvertimeOwnerIndex>(
        OvertimeRecord::listFromJson(co_await StorageService::getOvertimeRecords()));
}
