// Leave rules over a synthetic workplace: 5,000 employees, 200,000 leave records over ten
// years, a holiday calendar of ten years of holidays and adjusted working days.

#include "bench.h"

#include "core/json.h"
#include "core/moment.h"
#include "services/database_service.h"
#include "services/leave_calculation_service.h"
#include "services/storage_service.h"

#include <QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <random>

namespace {

using corvane::Json;
using corvane::Moment;

constexpr int kEmployees = 5000;
constexpr int kRecords = 200000;
constexpr int kFirstYear = 2015;
constexpr int kYears = 10;

struct Workplace {
    QList<Employee> employees;
    QList<LeaveRecord> records;
    Json holidays = Json::array();
};

Json holiday(QDate start, QDate end, const QString& type)
{
    Json record = Json::object();
    record["id"] = corvane::toJson(QString::number(start.toJulianDay()));
    record["startDate"] = corvane::toJson(corvane::dateText(start));
    record["endDate"] = corvane::toJson(corvane::dateText(end));
    record["type"] = corvane::toJson(type);
    record["description"] = corvane::toJson(type + QStringLiteral("调整"));
    return record;
}

// Seven holiday periods a year and six adjusted working days, as a real calendar has them.
Json holidayCalendar()
{
    const QString rest = QStringLiteral("休息日");
    const QString work = QStringLiteral("工作日");
    Json records = Json::array();
    for (int year = kFirstYear; year < kFirstYear + kYears; ++year) {
        const QDate festival = QDate(year, 1, 21).addDays((year * 11) % 29);
        const std::pair<QDate, int> periods[] = {{QDate(year, 1, 1), 3},  {festival, 7},           {QDate(year, 4, 4), 3},
                                                 {QDate(year, 5, 1), 5},  {QDate(year, 6, 10), 3}, {QDate(year, 9, 15), 3},
                                                 {QDate(year, 10, 1), 7}};
        for (const auto& [start, length] : periods)
            records.push_back(holiday(start, start.addDays(length - 1), rest));
        for (const QDate day : {festival.addDays(-6), festival.addDays(8), QDate(year, 4, 28), QDate(year, 5, 11),
                                QDate(year, 9, 28), QDate(year, 10, 12)})
            records.push_back(holiday(day, day, work));
    }
    return records;
}

Workplace workplace()
{
    Workplace place;
    place.holidays = holidayCalendar();
    std::mt19937 random(20251027);
    const QStringList departments{QStringLiteral("办公室"), QStringLiteral("财务科"), QStringLiteral("人事科"),
                                  QStringLiteral("业务一科"), QStringLiteral("业务二科"), QStringLiteral("后勤中心")};
    for (int index = 0; index < kEmployees; ++index) {
        Employee employee;
        employee.id = QStringLiteral("E%1").arg(index + 1, 5, 10, QLatin1Char('0'));
        employee.name = QStringLiteral("职工%1").arg(index + 1);
        employee.department = departments.at(index % departments.size());
        employee.joinDate = Moment::fromDate(QDate(1985, 1, 1).addDays(random() % 13000));
        employee.workInterruptionMonths = random() % 10 == 0 ? int(random() % 36) : 0;
        place.employees.append(employee);
    }
    // Leave type, share in per mille, longest length in days.
    const struct {
        QString type;
        unsigned share;
        unsigned longest;
    } kinds[] = {{QStringLiteral("年假"), 450, 10}, {QStringLiteral("病假"), 200, 14}, {QStringLiteral("事假"), 200, 3},
                 {QStringLiteral("补休"), 120, 2},  {QStringLiteral("探亲假"), 20, 30}, {QStringLiteral("产假"), 10, 158}};
    const QString periods[] = {QStringLiteral("上午"), QStringLiteral("下午"), QStringLiteral("全天")};
    const QDate first(kFirstYear, 1, 1);
    const qint64 span = first.daysTo(QDate(kFirstYear + kYears, 1, 1));
    place.records.reserve(kRecords);
    for (int index = 0; index < kRecords; ++index) {
        unsigned pick = random() % 1000;
        size_t kind = 0;
        while (kind + 1 < std::size(kinds) && pick >= kinds[kind].share)
            pick -= kinds[kind++].share;
        const Employee& employee = place.employees.at(qsizetype(random() % kEmployees));
        const QDate start = first.addDays(qint64(random() % span));
        LeaveRecord record;
        record.id = QString::number(index + 1);
        record.employeeId = employee.id;
        record.employeeName = employee.name;
        record.department = employee.department;
        record.leaveType = kinds[kind].type;
        record.startDate = Moment::fromDate(start);
        record.endDate = Moment::fromDate(start.addDays(random() % kinds[kind].longest));
        record.startPeriod = periods[random() % 3];
        record.endPeriod = periods[random() % 3];
        record.days = 1;
        record.isRevoked = random() % 40 == 0;
        place.records.append(record);
    }
    return place;
}

// The recount's choice: holidays counted for home leave and maternity leave only.
LeaveDaysRequest requestOf(const LeaveRecord& record)
{
    const bool includeHolidays = record.leaveType == QStringLiteral("探亲假") || record.leaveType == QStringLiteral("产假");
    return {record.startDate, record.startPeriod, record.endDate, record.endPeriod, includeHolidays};
}

int countsSection(const QStringList&)
{
    const Workplace place = workplace();
    QElapsedTimer timer;
    timer.start();
    const LeaveCalendar calendar(place.holidays, QStringList{QStringLiteral("周六-上午")});
    corvane::bench::report(QStringLiteral("calendar of %1 holiday records built").arg(place.holidays.size()),
                           double(timer.nsecsElapsed()) / 1e6, QStringLiteral("ms"));
    double best = 0;
    double total = 0;
    for (int round = 0; round < 3; ++round) {
        timer.restart();
        total = 0;
        for (const LeaveRecord& record : place.records)
            total += LeaveCalculationService::calculateLeaveDays(calendar, requestOf(record));
        best = std::max(best, double(place.records.size()) / (double(timer.nsecsElapsed()) / 1e9));
    }
    corvane::bench::report(QStringLiteral("leave counts, calendar built once (%1 days in all)").arg(total), best,
                           QStringLiteral("counts/s"), QStringLiteral(">= 500000"));
    return best >= 500000 ? 0 : 1;
}

// One count as the registration form makes it: both lists read from a database of its own.
int storedCountSection(const QStringList&)
{
    QTemporaryDir root;
    const QString work = root.filePath(QStringLiteral("work"));
    const QString documents = root.filePath(QStringLiteral("documents"));
    QDir().mkpath(work);
    QDir().mkpath(documents);
    DatabaseEnvironment environment = DatabaseEnvironment::system();
    environment.workingDirectory = [work] { return work; };
    environment.documentsDirectory = [documents] { return documents; };
    DatabaseService::installInstance(std::make_unique<DatabaseService>(environment));
    StorageService::openPreferences(root.filePath(QStringLiteral("preferences.ini")));
    QCoro::waitFor(StorageService::saveHolidayRecords(holidayCalendar()));
    QCoro::waitFor(StorageService::saveWorkDays({QStringLiteral("周六-上午")}));

    const LeaveDaysRequest leave{Moment::fromDate(QDate(2024, 9, 2)), QStringLiteral("上午"),
                                 Moment::fromDate(QDate(2024, 11, 30)), QStringLiteral("下午"), false};
    constexpr int kCounts = 200;
    double days = QCoro::waitFor(LeaveCalculationService::calculateLeaveDays(leave)); // opens the database
    QElapsedTimer timer;
    timer.start();
    for (int index = 0; index < kCounts; ++index)
        days = QCoro::waitFor(LeaveCalculationService::calculateLeaveDays(leave));
    const double each = double(timer.nsecsElapsed()) / 1e6 / kCounts;
    corvane::bench::report(QStringLiteral("one 90-day count through the stores (%1 days)").arg(days), each,
                           QStringLiteral("ms"), QStringLiteral("< 2 ms"));
    StorageService::closePreferences();
    DatabaseService::removeInstance();
    return each < 2 ? 0 : 1;
}

int statisticsSection(const QStringList&)
{
    const Workplace place = workplace();
    const int year = kFirstYear + kYears - 1;
    double best = 1e300;
    double check = 0;
    for (int round = 0; round < 3; ++round) {
        QElapsedTimer timer;
        timer.start();
        const auto byEmployee = leave_statistics::recordsByEmployee(place.records, year);
        check = 0;
        for (const Employee& employee : place.employees) {
            const QList<LeaveRecord> own = byEmployee.value(employee.id);
            const AnnualLeaveStats annual = leave_statistics::employeeAnnualLeaveStats(own, employee, year);
            const LeaveTypeTotals totals = leave_statistics::employeeLeaveTypeTotals(own, employee.id, year);
            check += annual.remaining + double(totals.size());
        }
        best = std::min(best, double(timer.nsecsElapsed()) / 1e6);
    }
    corvane::bench::report(QStringLiteral("annual statistics of %1 employees from %2 records in memory (check %3)")
                               .arg(kEmployees)
                               .arg(kRecords)
                               .arg(check),
                           best, QStringLiteral("ms"), QStringLiteral("< 200 ms"));
    return best < 200 ? 0 : 1;
}

} // namespace

CORVANE_BENCH("leave-counts", "recount of 200,000 leave records over a calendar built once", countsSection);
CORVANE_BENCH("leave-count-stored", "one 90-day leave counted through the stores, lists read at each count", storedCountSection);
CORVANE_BENCH("leave-statistics", "annual leave statistics of 5,000 employees from records in memory", statisticsSection);
