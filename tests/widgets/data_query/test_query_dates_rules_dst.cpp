// The query's date filter compares dates, so a 23-hour day does not stretch a range by a
// day. Run under a zone with daylight-saving time (set by ctest).

#include "core/record_fixtures.h"
#include "widgets/data_query/query_search_rules.h"

#include <QTest>

using namespace Qt::StringLiterals;
#include <QTimeZone>

using namespace data_query;

class TestQueryDatesRulesDst final : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // 31 March 2024 has 23 hours in the zone these tests run under.
        QCOMPARE(QDateTime(QDate(2024, 3, 31), QTime(0, 0)).secsTo(QDateTime(QDate(2024, 4, 1), QTime(0, 0))),
                 23 * 3600);
    }

    void rangeAcrossTheShortDay_data()
    {
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<QStringList>("expected");
        QTest::addRow("range ending on the short day")
            << QDate(2024, 3, 25) << QDate(2024, 3, 31) << QStringList{u"endsOnShortDay"_s};
        QTest::addRow("range starting the day after")
            << QDate(2024, 4, 1) << QDate(2024, 4, 5) << QStringList{u"startsAfter"_s};
        QTest::addRow("range over both")
            << QDate(2024, 3, 31) << QDate(2024, 4, 1) << QStringList{u"startsAfter"_s, u"endsOnShortDay"_s};
    }
    void rangeAcrossTheShortDay()
    {
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(QStringList, expected);
        const QueryData data(
            {},
            {corvane::test::leaveBetween(u"startsAfter"_s, u"1"_s, {}, {2024, 4, 1}, {2024, 4, 2}, 1),
             corvane::test::leaveBetween(u"endsOnShortDay"_s, u"1"_s, {}, {2024, 3, 30}, {2024, 3, 31}, 1)});
        QueryConditions c;
        c.yearFilterEnabled = false;
        c.queryStartDate = from;
        c.queryEndDate = to;
        QStringList found;
        for (const int at : performSearch(data, c).results)
            found << data.records().at(at).id;
        QCOMPARE(found, expected);
    }
};

QTEST_GUILESS_MAIN(TestQueryDatesRulesDst)
#include "test_query_dates_rules_dst.moc"
