// The count through the stores: what it reads, how often, and that nothing is kept.

#include "core/console.h"
#include "core/console_capture.h"
#include "core/errors.h"
#include "core/fixture.h"
#include "core/json.h"
#include "core/wait.h"
#include "services/leave_calculation_service.h"
#include "services/storage_service.h"

#include <QTest>

#include <memory>

namespace {

const QString full = QStringLiteral("全天");

// Both ends are whole days, so a half day in a result can only come from the stored work days.
LeaveDaysRequest leave(const QString& start, const QString& end, bool includeHolidays = false)
{
    return {corvane::readIsoMoment(start), full, corvane::readIsoMoment(end), full, includeHolidays};
}

// Waits for the asynchronous count to finish and hands back its value. The lists are not passed
// in: the service gets them from the shared test storage, which is why the tests save first and
// count afterwards.
double count(const LeaveDaysRequest& request)
{
    return corvane::test::waitFor(
        LeaveCalculationService::calculateLeaveDays(corvane::test::storage(), request));
}

// The start of each printed failure line. The cause follows it, so the lines are matched by the
// text they contain and not as a whole.
const QString holidayReadFailure = QStringLiteral("从数据库获取放假调休记录失败: ");
const QString workDayReadFailure = QStringLiteral("从数据库获取自定义工作日设置失败: ");

} // namespace

class TestLeaveDayCountService : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void countsWithTheStoredLists();
    void refusedHolidayDateReachesTheCaller();
    void readsEachListAtMostOnce_data();
    void readsEachListAtMostOnce();

private:
    std::unique_ptr<corvane::test::Fixture> _fixture;
};

// Qt Test calls this before each test function and each data row. The fixture comes first because
// it supplies the path of the preferences.
void TestLeaveDayCountService::init()
{
    _fixture = std::make_unique<corvane::test::Fixture>();
    corvane::test::storage().openPreferences(_fixture->preferencesPath());
}

// Undoes init() in reverse: the shared storage lets go of the preferences while the fixture that
// supplied their path still exists.
void TestLeaveDayCountService::cleanup()
{
    corvane::test::storage().closePreferences();
    _fixture.reset();
}

void TestLeaveDayCountService::countsWithTheStoredLists()
{
    // Monday 2024-05-06 to Saturday 2024-05-11 with the Wednesday off and Saturday mornings worked.
    const LeaveDaysRequest week = leave(QStringLiteral("2024-05-06"), QStringLiteral("2024-05-11"));
    // Nothing is stored yet: Monday to Friday count and Saturday does not.
    QCOMPARE(count(week), 5.0);
    corvane::test::waitFor(corvane::test::storage().saveHolidayRecords(corvane::parseJson(
        QStringLiteral(R"([{"id":"1","startDate":"2024-05-08","endDate":"2024-05-08","type":"休息日"}])"))));
    corvane::test::waitFor(corvane::test::storage().saveCustomWorkDays({QStringLiteral("周六-上午")}));
    // Four weekdays are left without the Wednesday, and the Saturday morning adds 0.5.
    QCOMPARE(count(week), 4.5);
    // A change saved later applies to the next count.
    corvane::test::waitFor(corvane::test::storage().saveHolidayRecords(corvane::Json::array()));
    // With the holiday records emptied the Wednesday counts again, while the Saturday morning
    // stays: 5 + 0.5.
    QCOMPARE(count(week), 5.5);
    // The calendar can also be read once and passed to the overload that takes it; both ways must
    // give the same number.
    const LeaveCalendar calendar =
        corvane::test::waitFor(LeaveCalculationService::readLeaveCalendar(corvane::test::storage()));
    QCOMPARE(LeaveCalculationService::calculateLeaveDays(calendar, week), 5.5);
}

void TestLeaveDayCountService::refusedHolidayDateReachesTheCaller()
{
    // The start date is written with slashes. The record lies in October and the leave in May, yet
    // the count fails: a stored date that cannot be read is reported even when it is far from the
    // range asked for.
    corvane::test::waitFor(corvane::test::storage().saveHolidayRecords(corvane::parseJson(
        QStringLiteral(R"([{"id":"1","startDate":"2024/10/01","endDate":"2024-10-07","type":"休息日"}])"))));
    // Stays empty if nothing is thrown, so the comparison below also fails when the error is
    // missing.
    QString raised;
    try {
        count(leave(QStringLiteral("2024-05-06"), QStringLiteral("2024-05-07")));
    } catch (const corvane::Error& error) {
        raised = error.message();
    }
    QCOMPARE(raised, QStringLiteral("无效的日期格式: 2024/10/01"));
    // The same two days with holidays included do not depend on the record, so the unreadable date
    // does not matter.
    QCOMPARE(count(leave(QStringLiteral("2024-05-06"), QStringLiteral("2024-05-07"), true)), 2.0);
}

void TestLeaveDayCountService::readsEachListAtMostOnce_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    QTest::addColumn<bool>("includeHolidays");
    QTest::addColumn<int>("reads");
    QTest::addColumn<double>("expected");
    // An end before the start gives 0 days without touching the stores.
    QTest::addRow("start after end") << QStringLiteral("2024-05-10") << QStringLiteral("2024-05-09") << false
                                     << 0 << 0.0;
    // 11 May 2024 is a Saturday. With holidays included a single day counts as 1 whatever the
    // lists say, so neither is read.
    QTest::addRow("one day with holidays")
        << QStringLiteral("2024-05-11") << QStringLiteral("2024-05-11") << true << 0 << 1.0;
    QTest::addRow("one working day") << QStringLiteral("2024-05-06") << QStringLiteral("2024-05-06") << false
                                     << 1 << 1.0;
    // Fourteen days are looked at and ten of them count, but each list is read once for the whole
    // range and not once per day.
    QTest::addRow("two weeks of working days")
        << QStringLiteral("2024-05-06") << QStringLiteral("2024-05-19") << false << 1 << 10.0;
    QTest::addRow("several days with holidays")
        << QStringLiteral("2024-05-06") << QStringLiteral("2024-05-12") << true << 1 << 7.0;
}

void TestLeaveDayCountService::readsEachListAtMostOnce()
{
    QFETCH(QString, start);
    QFETCH(QString, end);
    QFETCH(bool, includeHolidays);
    QFETCH(int, reads);
    QFETCH(double, expected);
    // Database texts that are not JSON: every read prints its failure line and falls back
    // to the (empty) preferences copy, so the lines count the reads.
    corvane::test::waitFor(
        _fixture->database().setSystemConfig(QStringLiteral("holiday_records"), QStringLiteral("{broken")));
    corvane::test::waitFor(
        _fixture->database().setSystemConfig(QStringLiteral("custom_work_days"), QStringLiteral("{broken")));
    // Capturing starts after the two broken texts are written, so that the lines counted below
    // come from the count itself.
    corvane::test::ConsoleCapture console;
    QCOMPARE(count(leave(start, end, includeHolidays)), expected);
    // One expected number serves both lists, since in these cases they are either both read or
    // both left alone.
    QCOMPARE(console.lines().filter(holidayReadFailure).size(), reads);
    QCOMPARE(console.lines().filter(workDayReadFailure).size(), reads);
}

QTEST_GUILESS_MAIN(TestLeaveDayCountService)
#include "test_leave_day_count_service.moc"
