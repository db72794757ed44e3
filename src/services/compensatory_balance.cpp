#include "services/compensatory_balance.h"

#include "core/day_tolerance.h"
#include "core/json.h"
#include "core/sql.h"
#include "core/text.h"
#include "services/change_stamp.h"
#include "services/config_keys.h"
#include "services/database_service.h"
#include "services/storage_service.h"

#include <QDateTime>
#include <QMutex>
#include <QMutexLocker>
#include <QSqlDatabase>
#include <QTime>

#include <algorithm>
#include <functional>
#include <memory>

namespace compensatory_balance {

namespace {

// A text that means somebody: blank texts name nobody.
bool names(const QString& text)
{
    return !corvane::trimText(text).isEmpty();
}

} // namespace

BalanceWindow balanceWindow(QDate today)
{
    const int year = today.year();
    return {corvane::Moment(QDateTime(QDate(year - 1, 1, 1), QTime(0, 0, 0))),
            corvane::Moment(QDateTime(QDate(year, 12, 31), QTime(23, 59, 59)))};
}

bool touchesWindow(const OvertimeRecord& entry, const BalanceWindow& window)
{
    const corvane::Moment start = entry.startMoment().value_or(window.start);
    const corvane::Moment end = entry.endMoment().value_or(window.end);
    return !(end < window.start || start > window.end);
}

bool ownsOvertime(const OvertimeRecord& entry, const Owner& owner, OvertimeMatch match)
{
    const bool byId = names(owner.id) && corvane::sameTextIgnoringCase(entry.employeeId(), owner.id);
    const bool byName = names(owner.name) && corvane::sameTextIgnoringCase(entry.employeeName(), owner.name);
    if (match == OvertimeMatch::TypedIdElseName)
        return owner.id.isEmpty() ? byName : byId;
    if (match == OvertimeMatch::IdElseNameWithoutId)
        return byId || (byName && !names(entry.employeeId()));
    return byId || byName;
}

namespace {

// What one entry adds to the owner's earned days.
double earnedFrom(const OvertimeRecord& entry, const Owner& owner, OvertimeMatch match,
                  const BalanceWindow& window)
{
    return ownsOvertime(entry, owner, match) && touchesWindow(entry, window) ? entry.compensatoryDays() : 0.0;
}

} // namespace

double earnedCompensatoryDays(const QList<OvertimeRecord>& entries, const Owner& owner, OvertimeMatch match,
                              const BalanceWindow& window)
{
    double earned = 0;
    for (const OvertimeRecord& entry : entries)
        earned += earnedFrom(entry, owner, match, window);
    return earned;
}

OvertimeOwnerIndex::OvertimeOwnerIndex(QList<OvertimeRecord> entries)
    : _entries(std::move(entries))
{
    for (qsizetype at = 0; at < _entries.size(); ++at) {
        _byId[_entries.at(at).employeeId().toLower()].append(at);
        _byName[_entries.at(at).employeeName().toLower()].append(at);
    }
}

double OvertimeOwnerIndex::earnedCompensatoryDays(const Owner& owner, OvertimeMatch match,
                                                  const BalanceWindow& window) const
{
    // A blank text names nobody (ownsOvertime), so its group, the entries without an id or
    // a name, is not visited.
    double earned = 0;
    for (const qsizetype at : candidates(owner))
        earned += earnedFrom(_entries.at(at), owner, match, window);
    return earned;
}

bool OvertimeOwnerIndex::anyInWindow(const Owner& owner, OvertimeMatch match,
                                     const BalanceWindow& window) const
{
    const QList<qsizetype> found = candidates(owner);
    return std::any_of(found.begin(), found.end(), [&](qsizetype at) {
        return ownsOvertime(_entries.at(at), owner, match) && touchesWindow(_entries.at(at), window);
    });
}

QList<qsizetype> OvertimeOwnerIndex::candidates(const Owner& owner) const
{
    QList<qsizetype> found;
    if (names(owner.id))
        found += _byId.value(owner.id.toLower());
    if (names(owner.name))
        found += _byName.value(owner.name.toLower());
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    return found;
}

bool exceedsBalance(double days, double balance)
{
    return days > balance + corvane::kDayTolerance;
}

namespace {

// The overtime list decoded last, grouped by owner, with the bytes it came from and the
// database's change stamp when they were read. Touched only inside worker jobs; the lock
// guards against a second database service's worker in tests.
struct DecodedOvertime {
    QMutex lock;
    std::optional<corvane::ChangeStamp> stamp;
    QByteArray bytes; // UTF-8, as stored
    std::shared_ptr<const OvertimeOwnerIndex> index;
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
std::shared_ptr<const OvertimeOwnerIndex> decodeStoredOvertime(QSqlDatabase& db, DecodedOvertime& decoded)
{
    const QMutexLocker locker(&decoded.lock);
    const corvane::ChangeStamp stamp = corvane::ChangeStamp::of(db);
    if (decoded.index && decoded.stamp == stamp)
        return decoded.index;
    decoded.stamp.reset();
    // The bytes as stored (the server gives the text, read as its UTF-8).
    const QList<corvane::Row> rows = corvane::selectRows(
        db,
        corvane::onServer(db)
            ? QStringLiteral("SELECT value AS bytes FROM system_config WHERE key = ?")
            : QStringLiteral("SELECT CAST(value AS BLOB) AS bytes FROM system_config WHERE key = ?"),
        {corvane::config::keyOf(corvane::prefs::overtimeRecords)});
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
        decoded.index = std::make_shared<const OvertimeOwnerIndex>(OvertimeRecord::listFromJson(value));
        decoded.bytes = bytes;
    }
    decoded.stamp = stamp;
    return decoded.index;
}

} // namespace

namespace {

// The earned days from the kept decoding, inside a job; none where the storage service's own
// reading applies, or when the read fails (that reading then reports it).
std::optional<double> keptEarnedDays(QSqlDatabase& db, DecodedOvertime& decoded, const Owner& owner,
                                     OvertimeMatch match, const BalanceWindow& window)
{
    try {
        const std::shared_ptr<const OvertimeOwnerIndex> index = decodeStoredOvertime(db, decoded);
        if (index)
            return index->earnedCompensatoryDays(owner, match, window);
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

QCoro::Task<double> earnedFromStorage(StorageService& storage, Owner owner, OvertimeMatch match,
                                      BalanceWindow window)
{
    const QList<OvertimeRecord> entries = OvertimeRecord::listFromJson(co_await storage.getOvertimeRecords());
    co_return compensatory_balance::earnedCompensatoryDays(entries, owner, match, window);
}

} // namespace

QCoro::Task<double> storedEarnedCompensatoryDays(StorageService& storage, Owner owner, OvertimeMatch match,
                                                 BalanceWindow window)
{
    std::function<std::optional<double>(QSqlDatabase&)> job = [decoded = decodedOvertime(), owner, match,
                                                               window](QSqlDatabase& db) {
        return keptEarnedDays(db, *decoded, owner, match, window);
    };
    std::optional<double> earned;
    try {
        earned = co_await storage.database().run(std::move(job));
    } catch (const std::exception&) {
    }
    if (earned)
        co_return *earned;
    co_return co_await earnedFromStorage(storage, std::move(owner), match, window);
}

QCoro::Task<StoredBalance> storedBalance(StorageService& storage, Owner owner, OvertimeMatch match,
                                         BalanceWindow window, LeaveRecordQuery takenQuery)
{
    struct Read {
        std::optional<double> earned;
        QList<LeaveRecord> taken;
    };
    std::function<Read(QSqlDatabase&)> job = [decoded = decodedOvertime(), owner, match, window,
                                              takenQuery = std::move(takenQuery),
                                              clock = storage.clock()](QSqlDatabase& db) {
        Read read;
        read.earned = keptEarnedDays(db, *decoded, owner, match, window);
        read.taken = own_records::readOwnLeaveRecords(db, owner, takenQuery, clock);
        return read;
    };
    Read read = co_await storage.database().run(std::move(job));
    StoredBalance balance;
    if (read.earned)
        balance.earned = *read.earned;
    else
        balance.earned = co_await earnedFromStorage(storage, std::move(owner), match, window);
    balance.taken = std::move(read.taken);
    co_return balance;
}

QCoro::Task<std::shared_ptr<const OvertimeOwnerIndex>> storedOvertimeIndex(StorageService& storage)
{
    std::function<std::shared_ptr<const OvertimeOwnerIndex>(QSqlDatabase&)> job =
        [decoded = decodedOvertime()](QSqlDatabase& db) { return decodeStoredOvertime(db, *decoded); };
    std::shared_ptr<const OvertimeOwnerIndex> index;
    try {
        index = co_await storage.database().run(std::move(job));
    } catch (const std::exception&) {
    }
    if (index)
        co_return index;
    co_return std::make_shared<const OvertimeOwnerIndex>(
        OvertimeRecord::listFromJson(co_await storage.getOvertimeRecords()));
}

} // namespace compensatory_balance
