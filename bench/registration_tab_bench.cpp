// The registration tab's work per change of the form over a large workplace: 200,000 leave
// records, 20,000 overtime entries, parental-leave entitlements and a ten-year holiday
// calendar, on the real database worker.

#include "bench.h"
#include "workplace.h"

#include "core/json.h"
#include "core/wait.h"
#include "services/database_service.h"
#include "services/storage_service.h"
#include "widgets/leave_registration/employee_lookup.h"
#include "widgets/leave_registration/leave_form_state.h"
#include "widgets/leave_registration/leave_registration_rules.h"
#include "widgets/leave_registration/registration_form.h"
#include "widgets/leave_registration/registration_previews.h"
#include "widgets/leave_registration_tab.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <memory>

using corvane::Json;

// Drives the tab's own handlers as the clerk's events start them and waits for the last
// preview line of the change.
class LeaveRegistrationTabProbe {
public:
    static bool loaded(const LeaveRegistrationTab& tab)
    {
        return !tab._status->isBusy() && !tab._state->lists().employees().isEmpty();
    }

    static void typeId(LeaveRegistrationTab& tab, const QString& id)
    {
        tab._state->setText(&leave_registration::FormTexts::employeeId, id);
        tab._lookup->_onEmployeeIdChanged(id);
    }

    // A change of the type: the count with both previews after it, and the two previews
    // that the change starts itself.
    static QCoro::Task<void> changeType(LeaveRegistrationTab* tab, QString type)
    {
        tab->_state->chooseLeaveType(type);
        co_await tab->_form->_calculateLeaveDays();
        co_await tab->_previews->_recalculateSubmitPreviewError();
        co_await tab->_previews->_recalculateCompensatoryPreview();
    }

    // A pick from "选择员工": the lookup by id (count and both previews) and the
    // compensatory preview once more.
    static QCoro::Task<void> pick(LeaveRegistrationTab* tab, Employee employee)
    {
        tab->_state->setText(&leave_registration::FormTexts::employeeId, employee.id);
        tab->_state->setText(&leave_registration::FormTexts::employeeName, employee.name);
        tab->_state->setText(&leave_registration::FormTexts::department, employee.department);
        co_await tab->_form->_calculateLeaveDays();
        co_await tab->_previews->_recalculateSubmitPreviewError();
        co_await tab->_previews->_recalculateCompensatoryPreview();
        co_await tab->_previews->_recalculateCompensatoryPreview();
    }

    static void setType(LeaveRegistrationTab& tab, const QString& type) { tab._state->chooseLeaveType(type); }

    static void setDates(LeaveRegistrationTab& tab, QDate start, QDate end)
    {
        tab._state->chooseDate(true, start);
        tab._state->chooseDate(false, end);
    }
};

namespace {

using corvane::bench::report;

Json holiday(QDate start, QDate end, const QString& type)
{
    Json record = Json::object();
    record["id"] = corvane::toJson(QString::number(start.toJulianDay()));
    record["startDate"] = corvane::toJson(corvane::dateText(start));
    record["endDate"] = corvane::toJson(corvane::dateText(end));
    record["type"] = corvane::toJson(type);
    return record;
}

Json overtimeEntries(const QList<Employee>& employees, int count)
{
    Json list = Json::array();
    for (int i = 0; i < count; ++i) {
        const Employee& e = employees.at(i % employees.size());
        const QDate day = QDate(2024, 1, 1).addDays(i % 540);
        Json entry = Json::object();
        entry["id"] = corvane::toJson(QString::number(1700000000000LL + i));
        entry["employeeId"] = corvane::toJson(e.id);
        entry["employeeName"] = corvane::toJson(e.name);
        entry["startDateTime"] = corvane::toJson(corvane::dateText(day) + QStringLiteral("T09:00:00.000"));
        entry["endDateTime"] = corvane::toJson(corvane::dateText(day) + QStringLiteral("T18:00:00.000"));
        entry["overtimeDays"] = 1.0;
        entry["compensatoryDays"] = 0.5;
        entry["reason"] = corvane::toJson(QStringLiteral("值班"));
        list.push_back(entry);
    }
    return list;
}

// Runs one change ten times; prints the median, the longest stall of the UI thread and the
// round trips to the database worker per change.
template <typename Change> void measure(const QString& name, Change change)
{
    QList<double> times;
    qint64 longestStall = 0;
    qint64 roundTrips = 0;
    for (int run = 0; run < 11; ++run) {
        const qint64 tripsBefore = benchDatabase().roundTrips();
        QElapsedTimer stall;
        stall.start();
        qint64 runStall = 0;
        // A one-millisecond timer, as longestStall's: a zero one keeps the wait's loop busy.
        QTimer ticker;
        ticker.setTimerType(Qt::PreciseTimer);
        ticker.setInterval(1);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            runStall = std::max(runStall, stall.nsecsElapsed());
            stall.restart();
        });
        ticker.start();
        QElapsedTimer timer;
        timer.start();
        // The end is taken inside the coroutine: the wait's event loop returns in slices.
        qint64 endedAt = 0;
        auto timed = [&]() -> QCoro::Task<void> {
            co_await change();
            endedAt = timer.nsecsElapsed();
        };
        corvane::test::waitFor(timed(), 120000);
        const double ms = double(endedAt) / 1e6;
        ticker.stop();
        roundTrips = benchDatabase().roundTrips() - tripsBefore;
        if (run > 0) { // the first run warms the caches of SQLite and of the overtime list
            times.append(ms);
            longestStall = std::max(longestStall, runStall);
        }
    }
    std::sort(times.begin(), times.end());
    report(name + QStringLiteral(" median"), times.at(times.size() / 2), QStringLiteral("ms"),
           QStringLiteral("< 16 ms"));
    report(name + QStringLiteral(" longest UI stall"), double(longestStall) / 1e6, QStringLiteral("ms"),
           QStringLiteral("< 16 ms"));
    report(name + QStringLiteral(" round trips"), double(roundTrips), QStringLiteral("per change"));
}

int run(const QStringList&)
{
    QTemporaryDir folder;
    DatabaseEnvironment environment = DatabaseEnvironment::system();
    const QString path = folder.path();
    environment.workingDirectory = [path] { return path; };
    environment.documentsDirectory = [path] { return path; };
    benchDatabase().reopenWith(environment);
    corvane::test::waitFor(benchStorage().init(folder.filePath(QStringLiteral("preferences.ini"))), 60000);

    corvane::bench::WorkplaceShape shape;
    shape.employees = 5000;
    shape.leaveRecords = 200000;
    const corvane::bench::Workplace workplace = corvane::bench::generateWorkplace(shape);
    corvane::test::waitFor(benchDatabase().batchInsertEmployees(workplace.employees), 600000);
    corvane::test::waitFor(benchDatabase().batchInsertLeaveRecords(workplace.leaveRecords), 600000);
    corvane::test::waitFor(benchStorage().saveOvertimeRecords(overtimeEntries(workplace.employees, 20000)),
                           60000);
    const Json infos = corvane::bench::parentalEntitlements(workplace.employees, 500, 7);
    corvane::test::waitFor(benchStorage().saveParentalLeaveInfos(infos), 60000);
    Json holidays = Json::array();
    for (int year = 2016; year <= 2025; ++year) {
        for (int month = 1; month <= 12; ++month) {
            const QDate day(year, month, 10);
            holidays.push_back(holiday(day, day.addDays(2), QStringLiteral("节假日")));
            holidays.push_back(holiday(day.addDays(10), day.addDays(10), QStringLiteral("工作日")));
        }
    }
    corvane::test::waitFor(benchStorage().saveHolidayRecords(holidays), 60000);

    LeaveRegistrationTab tab(benchTabServices());
    tab.show();
    QElapsedTimer loading;
    loading.start();
    while (!LeaveRegistrationTabProbe::loaded(tab) && loading.elapsed() < 120000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    const Employee employee = workplace.employees.at(7);
    LeaveRegistrationTabProbe::typeId(tab, employee.id);
    LeaveRegistrationTabProbe::setDates(tab, QDate(2025, 3, 3), QDate(2025, 3, 7));

    measure(QStringLiteral("type to 补休"), [&] {
        return LeaveRegistrationTabProbe::changeType(&tab, leave_registration::kCompensatoryLeave);
    });
    measure(QStringLiteral("type to 育儿假"),
            [&] { return LeaveRegistrationTabProbe::changeType(&tab, leave_registration::kParentalLeave); });
    // The pick with "补休" chosen, so that it runs the compensatory preview too.
    LeaveRegistrationTabProbe::setType(tab, leave_registration::kCompensatoryLeave);
    measure(QStringLiteral("pick from the chooser"),
            [&] { return LeaveRegistrationTabProbe::pick(&tab, workplace.employees.at(14)); });
    benchDatabase().reopenWith(DatabaseEnvironment::system());
    return 0;
}

} // namespace

CORVANE_BENCH("registration_tab", "registration tab per change: 200,000 records, 20,000 overtime entries",
              run);
