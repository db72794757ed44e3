#include "services/year_recount.h"

#include "core/day_tolerance.h"
#include "core/errors.h"
#include "core/sql.h"
#include "core/sqlite_statement.h"
#include "core/text.h"
#include "models/leave_types.h"
#include "services/database_service.h"
#include "services/leave_calculation_service.h"
#include "services/storage_internal.h"
#include "services/storage_service.h"

#include <QSqlDatabase>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <vector>

namespace year_recount {

namespace {

struct Change {
    qint64 key = 0;
    QString text; // an id that reads as no integer, bound as it is
    double days = 0;
};

// What the count finds while the worker reads the records: the changes, and the error that
// ended it.
struct Counting {
    LeaveCalendar calendar;
    QDate first;
    QDate next; // 1 January of the year after
    std::vector<Change> changes;
    std::optional<QString> failure;
};

// The count of a record over the calendar where it has a day of the year and the count
// differs from its stored days; raises the count's error.
std::optional<double> recounted(const Counting& counting, const LeaveDaysRequest& request, double stored)
{
    if (request.endDate.date() < counting.first || !(request.startDate.date() < counting.next))
        return std::nullopt;
    const double days = LeaveCalculationService::calculateLeaveDays(counting.calendar, request);
    if (std::abs(days - stored) > corvane::kDayTolerance)
        return days;
    return std::nullopt;
}

// Counts the year's records over the calendar; a count that fails at a record ends it there,
// with the changes found before it in creation order, newest first.
QCoro::Task<std::shared_ptr<Counting>> countYear(StorageService& storage, int year, LeaveCalendar calendar)
{
    auto counting = std::make_shared<Counting>();
    counting->calendar = std::move(calendar);
    counting->first = QDate(year, 1, 1);
    counting->next = QDate(year + 1, 1, 1);
    // The order of the records matters only where a count fails. So they are first counted
    // from their count columns as stored, unsorted; anything that stops that read (a count
    // that fails, a value that does not read) leaves the count to the whole records in
    // creation order, which ends at the failing record. The calendar reads nothing.
    std::function<void(const LeaveCountColumns&)> quick = [counting](const LeaveCountColumns& record) {
        const LeaveDaysRequest request{record.startDate, record.startPeriod, record.endDate, record.endPeriod,
                                       leave_types::alwaysIncludesHolidays(record.leaveType)};
        if (const std::optional<double> days = recounted(*counting, request, record.days))
            counting->changes.push_back({record.key, {}, *days});
    };
    bool counted = true;
    try {
        co_await storage.database().visitLeaveCountsBetween(counting->first, counting->next,
                                                            std::move(quick));
    } catch (const std::exception&) {
        counted = false;
    }
    if (counted) {
        // Written in key order, so that the write passes each stored page once.
        std::sort(counting->changes.begin(), counting->changes.end(),
                  [](const Change& a, const Change& b) { return a.key < b.key; });
        co_return counting;
    }
    counting->changes.clear();
    std::function<void(LeaveRecord &&)> count = [counting](LeaveRecord&& record) {
        if (counting->failure)
            return;
        try {
            const LeaveDaysRequest request{record.startDate, record.startPeriod, record.endDate,
                                           record.endPeriod,
                                           leave_types::alwaysIncludesHolidays(record.leaveType)};
            if (const std::optional<double> days = recounted(*counting, request, record.days)) {
                Change change{0, {}, *days};
                if (const std::optional<qint64> key = corvane::parseInteger(record.id))
                    change.key = *key;
                else
                    change.text = record.id;
                counting->changes.push_back(std::move(change));
            }
        } catch (const std::exception& error) {
            counting->failure = corvane::errorText(error);
        }
    };
    co_await storage.database().visitLeaveRecordsBetween(counting->first, counting->next, std::move(count));
    co_return counting;
}

// Inside the caller's transaction.
void writeChanges(QSqlDatabase& db, const std::vector<Change>& changes)
{
    corvane::SqliteStatement update(db, QStringLiteral("UPDATE leave_records SET days = ? WHERE id = ?"));
    for (const Change& change : changes) {
        const QVariant id = change.text.isNull() ? QVariant(change.key) : QVariant(change.text);
        update.bind(0, change.days);
        update.bind(1, id);
        update.execute();
    }
}

} // namespace

QCoro::Task<Outcome> recountYear(StorageService& storage, int year)
{
    Outcome outcome;
    try {
        const std::shared_ptr<Counting> counting =
            co_await countYear(storage, year, co_await LeaveCalculationService::readLeaveCalendar(storage));
        outcome.failure = counting->failure;
        if (!counting->changes.empty()) {
            std::function<void(QSqlDatabase&)> write = [counting](QSqlDatabase& db) {
                corvane::SqlTransaction transaction(db);
                writeChanges(db, counting->changes);
                transaction.commit();
            };
            co_await storage.database().run<void>(std::move(write));
            outcome.changed = int(counting->changes.size());
        }
    } catch (const std::exception& error) {
        outcome.failure = corvane::errorText(error);
    }
    co_return outcome;
}

} // namespace year_recount

QCoro::Task<year_recount::Outcome> corvane::storage::commitWithRecount(StorageService& storage,
                                                                       SettingWrites writes,
                                                                       std::optional<Json> holidayRecords,
                                                                       int year)
{
    using namespace year_recount;
    // The calendar the writes leave: their holiday records, the stored working days.
    StorageService::CalendarSettings settings = co_await storage.getCalendarSettings();
    if (holidayRecords)
        settings.holidayRecords = std::move(*holidayRecords);
    const std::shared_ptr<Counting> counting =
        co_await countYear(storage, year, LeaveCalendar(settings.holidayRecords, settings.customWorkDays));

    corvane::storage::SettingCommit commit = corvane::storage::settingCommit(storage, writes);
    auto rows =
        std::make_shared<const std::vector<std::pair<QString, QString>>>(std::move(commit.configRows));
    const DatabaseService* steps = &storage.database();
    std::function<void(QSqlDatabase&)> job = [rows, counting, steps](QSqlDatabase& db) {
        corvane::SqlTransaction transaction(db);
        for (const auto& [key, text] : *rows) {
            corvane::writeConfigValue(db, key, text);
            steps->writeStep("setting row written");
        }
        writeChanges(db, counting->changes);
        steps->writeStep("year recounted");
        transaction.commit();
    };
    co_await storage.database().run<void>(std::move(job));
    storage.database().writeStep("settings committed");
    if (commit.pending)
        co_await corvane::storage::finishPendingPreferences(storage.database(), storage.preferences(),
                                                            *commit.pending, std::move(commit.staged));
    co_return Outcome{int(counting->changes.size()), counting->failure};
}

namespace year_recount {

QCoro::Task<Outcome> saveHolidaysAndRecount(StorageService& storage, corvane::Json holidayRecords, int year)
{
    corvane::storage::SettingWrites writes{corvane::storage::jsonTextWrite(
        corvane::prefs::holidayRecords, holidayRecords, corvane::storage::Shape::ObjectArray)};
    co_return co_await corvane::storage::commitWithRecount(storage, std::move(writes),
                                                           std::move(holidayRecords), year);
}

} // namespace year_recount
