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

#include <cmath>
#include <memory>
#include <vector>

namespace year_recount {

namespace {

struct Change {
    QString id;
    double days = 0;
};

// What the count finds while the worker reads the records: the changes, in record order,
// and the error that ended it.
struct Counting {
    LeaveCalendar calendar;
    QDate first;
    QDate next; // 1 January of the year after
    std::vector<Change> changes;
    std::optional<QString> failure;
};

QVariant boundId(const QString& id)
{
    try {
        return corvane::readInteger(id);
    } catch (const std::exception&) {
        return id;
    }
}

} // namespace

namespace {

// Counts the year's records over the calendar; a count that fails at a record ends it there,
// with the changes found before it.
QCoro::Task<std::shared_ptr<Counting>> countYear(StorageService& storage, int year, LeaveCalendar calendar)
{
    auto counting = std::make_shared<Counting>();
    counting->calendar = std::move(calendar);
    counting->first = QDate(year, 1, 1);
    counting->next = QDate(year + 1, 1, 1);
    // Counted as the worker reads them (the calendar reads nothing), newest created first.
    std::function<void(LeaveRecord &&)> count = [counting](LeaveRecord&& record) {
        if (counting->failure || record.endDate.date() < counting->first ||
            !(record.startDate.date() < counting->next))
            return;
        try {
            const LeaveDaysRequest request{record.startDate, record.startPeriod, record.endDate,
                                           record.endPeriod,
                                           leave_types::alwaysIncludesHolidays(record.leaveType)};
            const double days = LeaveCalculationService::calculateLeaveDays(counting->calendar, request);
            if (std::abs(days - record.days) > corvane::kDayTolerance)
                counting->changes.push_back({record.id, days});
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
        const QVariant id = boundId(change.id);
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
