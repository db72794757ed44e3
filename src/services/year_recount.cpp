#include "services/year_recount.h"

#include "core/day_tolerance.h"
#include "core/errors.h"
#include "core/sql.h"
#include "core/sqlite_statement.h"
#include "core/text.h"
#include "models/leave_types.h"
#include "services/database_service.h"
#include "services/leave_calculation_service.h"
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

QCoro::Task<Outcome> recountYear(StorageService& storage, int year)
{
    Outcome outcome;
    try {
        auto counting = std::make_shared<Counting>();
        counting->calendar = co_await LeaveCalculationService::readLeaveCalendar(storage);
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
        co_await storage.database().visitLeaveRecordsBetween(counting->first, counting->next,
                                                             std::move(count));

        outcome.failure = counting->failure;
        if (!counting->changes.empty()) {
            std::function<void(QSqlDatabase&)> write = [counting](QSqlDatabase& db) {
                corvane::SqlTransaction transaction(db);
                corvane::SqliteStatement update(
                    db, QStringLiteral("UPDATE leave_records SET days = ? WHERE id = ?"));
                for (const Change& change : counting->changes) {
                    const QVariant id = boundId(change.id);
                    update.bind(0, change.days);
                    update.bind(1, id);
                    update.execute();
                }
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
