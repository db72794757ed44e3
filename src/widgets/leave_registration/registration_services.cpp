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

// The overtime list decoded last, with the text it came from. Touched only inside worker
// jobs; the lock guards against a second database service's worker in tests.
struct DecodedOvertime {
    QMutex lock;
    std::optional<QString> text;
    QList<OvertimeRecord> entries;
};

std::shared_ptr<DecodedOvertime> decodedOvertime()
{
    static const auto decoded = std::make_shared<DecodedOvertime>();
    return decoded;
}

// The entries of the stored text, or nullopt where the storage service's own reading
// applies (no text, an empty one, or one that is not a list of objects).
std::optional<QList<OvertimeRecord>> decodeStoredOvertime(QSqlDatabase& db, DecodedOvertime& decoded)
{
    const std::optional<QString> stored = corvane::selectConfigValue(db, QStringLiteral("overtime_records"));
    if (!stored || stored->isEmpty())
        return std::nullopt;
    const QString& text = *stored;
    const QMutexLocker locker(&decoded.lock);
    if (decoded.text == text)
        return decoded.entries;
    corvane::Json value;
    try {
        value = corvane::parseJson(text);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    if (!value.is_array() || !std::all_of(value.begin(), value.end(), [](const corvane::Json& e) { return e.is_object(); }))
        return std::nullopt;
    decoded.entries = OvertimeRecord::listFromJson(value);
    decoded.text = text;
    return decoded.entries;
}

} // namespace

QCoro::Task<double> storedEarnedCompensatoryDays(leave_registration::Owner owner,
                                                 leave_registration::OvertimeMatch match,
                                                 leave_registration::BalanceWindow window)
{
    std::function<std::optional<double>(QSqlDatabase&)> job = [decoded = decodedOvertime(), owner, match,
                                                               window](QSqlDatabase& db) -> std::optional<double> {
        const std::optional<QList<OvertimeRecord>> entries = decodeStoredOvertime(db, *decoded);
        if (!entries)
            return std::nullopt;
        return leave_registration::earnedCompensatoryDays(*entries, owner, match, window);
    };
    std::optional<double> earned;
    try {
        earned = co_await DatabaseService::instance().run(std::move(job));
    } catch (const std::exception&) {
    }
    if (earned)
        co_return *earned;
    const QList<OvertimeRecord> entries = OvertimeRecord::listFromJson(co_await StorageService::getOvertimeRecords());
    co_return leave_registration::earnedCompensatoryDays(entries, owner, match, window);
}

QCoro::Task<AnnualLeaveStats> annualLeaveStats(QString employeeId, int year)
{
    LeaveRecordQuery filters;
    filters.leaveTypes = QStringList{leave_registration::kAnnualLeave};
    const QList<LeaveRecord> records = co_await DatabaseService::instance().queryOwnLeaveRecords(employeeId, filters);
    const QList<Employee> employees = co_await DatabaseService::instance().getEmployees();
    co_return leave_statistics::employeeAnnualLeaveStats(records, employees, employeeId, year);
}
