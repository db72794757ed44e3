// Runs under TZ=Europe/Berlin (set by the test registration): days of 23 and 25 hours.

#include "core/json.h"
#include "core/moment.h"
#include "services/leave_calendar.h"

#include <QTest>

using corvane::Moment;

// Midnight-to-midnight days are not always 24 hours long, so a count taken from elapsed hours can
// come out a day off around a clock change.
class TestLeaveDayCountDst : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void countAcrossTheChange_data();
    void countAcrossTheChange();
};

void TestLeaveDayCountDst::initTestCase()
{
    // Without the zone the cases below would pass without showing anything.
    const Moment autumn = Moment::fromDate(QDate(2024, 10, 27));
    const Moment spring = Moment::fromDate(QDate(2024, 3, 31));
    // In this zone 25 * 3600 = 90000 seconds lie between the two midnights; in a zone without a
    // clock change it would be 86400 and the test would stop here.
    QCOMPARE(autumn.dateTime().secsTo(Moment::fromDate(QDate(2024, 10, 28)).dateTime()), 25 * 3600);
    QCOMPARE(spring.dateTime().secsTo(Moment::fromDate(QDate(2024, 4, 1)).dateTime()), 23 * 3600);
}

void TestLeaveDayCountDst::countAcrossTheChange_data()
{
    QTest::addColumn<QString>("holidays");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    QTest::addColumn<bool>("includeHolidays");
    QTest::addColumn<double>("expected");
    // From midnight on the 26th to midnight on the 28th are 24 + 25 = 49 hours; rounding that up
    // to days and adding one would give 4, not 3.
    QTest::addRow("25-hour day counted once") << QStringLiteral("[]") << QStringLiteral("2024-10-26")
                                              << QStringLiteral("2024-10-28") << true << 3.0;
    // Friday 25, Monday 28 to Wednesday 30 and Friday 1 November make 5; the weekend and the
    // record on the 31st drop out.
    QTest::addRow("days after the 25-hour day keep their own records")
        << QStringLiteral(R"([{"startDate":"2024-10-31","endDate":"2024-10-31","type":"休息日"}])")
        << QStringLiteral("2024-10-25") << QStringLiteral("2024-11-01") << false << 5.0;
    // The record covers Sunday 31 March. Were it to slip onto Monday 1 April, the count would be
    // 0.
    QTest::addRow("record before a 23-hour night stays on its date")
        << QStringLiteral(R"([{"startDate":"2024-03-31","endDate":"2024-03-31","type":"休息日"}])")
        << QStringLiteral("2024-04-01") << QStringLiteral("2024-04-01") << false << 1.0;
}

void TestLeaveDayCountDst::countAcrossTheChange()
{
    QFETCH(QString, holidays);
    QFETCH(QString, start);
    QFETCH(QString, end);
    QFETCH(bool, includeHolidays);
    QFETCH(double, expected);
    // The second argument is an empty list, so no custom work day can alter the expected numbers.
    const LeaveCalendar calendar(corvane::parseJson(holidays), QStringList{});
    const QString full = QStringLiteral("全天");
    const LeaveDaysRequest leave{corvane::readIsoMoment(start), full, corvane::readIsoMoment(end), full,
                                 includeHolidays};
    QCOMPARE(calendar.calculateLeaveDays(leave), expected);
}

QTEST_GUILESS_MAIN(TestLeaveDayCountDst)
#include "test_leave_day_count_dst.moc"
