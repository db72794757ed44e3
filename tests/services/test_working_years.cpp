/*
 * Pins how a span of employment becomes full working years and how those years become a leave
 * quota. The expected years follow one piece of arithmetic: count the months from start to
 * reference, drop one if the reference day is earlier in its month, subtract the interruption,
 * divide by 12 and round down, also below zero. Each test slot reads one row of its _data() table
 * and checks one function of LeaveCalculationService.
 */
#include "core/clock.h"
#include "core/record_fixtures.h"
#include "services/leave_calculation_service.h"

#include <QTest>

using corvane::Moment;

class TestWorkingYears : public QObject {
    Q_OBJECT

private slots:
    void workingYearsAt_data()
    {
        QTest::addColumn<QDate>("start");
        QTest::addColumn<QDate>("reference");
        QTest::addColumn<int>("breakMonths");
        QTest::addColumn<int>("years");

        // Ten calendar years make 120 months, less one because day 19 is before day 20; 119 / 12
        // rounds down to 9.
        QTest::addRow("day before the anniversary: 119 months")
            << QDate(2015, 3, 20) << QDate(2025, 3, 19) << 0 << 9;
        QTest::addRow("on the anniversary: 120 months")
            << QDate(2015, 3, 20) << QDate(2025, 3, 20) << 0 << 10;
        QTest::addRow("same day") << QDate(2024, 5, 5) << QDate(2024, 5, 5) << 0 << 0;
        // 13 calendar months less one, as 28 is below 31, leave 12 and so one year.
        QTest::addRow("end of a shorter month is before the 31st")
            << QDate(2024, 1, 31) << QDate(2025, 2, 28) << 0 << 1;
        QTest::addRow("interruption takes a year away") << QDate(2000, 1, 1) << QDate(2020, 1, 1) << 12 << 19;
        QTest::addRow("twenty years without interruption")
            << QDate(2000, 1, 1) << QDate(2020, 1, 1) << 0 << 20;
        // 12 - 20 = -8 months. Rounding down gives -1, where plain int division would cut towards
        // zero and give 0.
        QTest::addRow("more interruption than work: -8 months")
            << QDate(2024, 6, 1) << QDate(2025, 6, 1) << 20 << -1;
        QTest::addRow("start next month: -1 month") << QDate(2025, 2, 1) << QDate(2025, 1, 1) << 0 << -1;
        QTest::addRow("start one day ahead: -1 month") << QDate(2025, 1, 2) << QDate(2025, 1, 1) << 0 << -1;
        // -12 months are one whole year and stay at -1; one month less, in the next row, already
        // gives -2.
        QTest::addRow("exactly -12 months") << QDate(2026, 1, 1) << QDate(2025, 1, 1) << 0 << -1;
        QTest::addRow("-13 months") << QDate(2026, 2, 1) << QDate(2025, 1, 1) << 0 << -2;
        QTest::addRow("negative interruption adds months")
            << QDate(2024, 1, 1) << QDate(2024, 7, 1) << -6 << 1;
    }
    void workingYearsAt()
    {
        QFETCH(QDate, start);
        QFETCH(QDate, reference);
        QFETCH(int, breakMonths);
        QFETCH(int, years);
        QCOMPARE(LeaveCalculationService::workingYearsAt(start, reference, breakMonths), years);
    }

    void annualLeaveQuota_data()
    {
        QTest::addColumn<int>("years");
        QTest::addColumn<int>("quota");
        QTest::addRow("negative") << -1 << 0;
        QTest::addRow("0") << 0 << 0;
        QTest::addRow("1") << 1 << 5;
        QTest::addRow("9") << 9 << 5;
        // The quota steps up at 1, 10 and 20 years, and the rows sit on both sides of each step.
        QTest::addRow("10") << 10 << 10;
        QTest::addRow("19") << 19 << 10;
        QTest::addRow("20") << 20 << 15;
        QTest::addRow("45") << 45 << 15;
    }
    void annualLeaveQuota()
    {
        QFETCH(int, years);
        QFETCH(int, quota);
        QCOMPARE(LeaveCalculationService::annualLeaveQuota(years), quota);
    }

    // Today comes from the clock, and only the calendar days count, not the times of day.
    void calculateWorkingYearsUsesToday_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QDateTime>("start");
        QTest::addColumn<int>("breakMonths");
        QTest::addColumn<int>("years");
        const QDateTime start(QDate(2015, 3, 20), QTime(0, 0));
        QTest::addRow("late on the day before")
            << QDateTime(QDate(2025, 3, 19), QTime(23, 59, 59)) << start << 0 << 9;
        QTest::addRow("at midnight of the anniversary")
            << QDateTime(QDate(2025, 3, 20), QTime(0, 0)) << start << 0 << 10;
        // By the hour this is 15 hours short of ten years; by the date it is the anniversary.
        QTest::addRow("start later in the day than now")
            << QDateTime(QDate(2025, 3, 20), QTime(8, 0)) << QDateTime(QDate(2015, 3, 20), QTime(23, 0)) << 0
            << 10;
        QTest::addRow("interruption below zero") << QDateTime(QDate(2025, 6, 1), QTime(12, 0))
                                                 << QDateTime(QDate(2024, 6, 1), QTime(0, 0)) << 20 << -1;
    }
    void calculateWorkingYearsUsesToday()
    {
        QFETCH(QDateTime, now);
        QFETCH(QDateTime, start);
        QFETCH(int, breakMonths);
        QFETCH(int, years);
        // The current day is handed in as now.date(), so the result does not depend on the day the
        // test runs.
        QCOMPARE(LeaveCalculationService::calculateWorkingYears(Moment(start), breakMonths, now.date()),
                 years);
    }
};

QTEST_GUILESS_MAIN(TestWorkingYears)
#include "test_working_years.moc"
