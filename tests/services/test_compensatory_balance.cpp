/*
 * Sums the compensatory days an employee earned by overtime and sets them against the leave taken.
 * balanceWindow turns a day into a period, and earnedCompensatoryDays walks the overtime list and
 * adds the entries that belong to the owner and touch that period. OvertimeOwnerIndex is built
 * from the same list and has to give the same sums. Which entries belong to an owner depends on
 * the OvertimeMatch mode, so both modes run on the same data. The balance is the earned sum less
 * signedDaysSum of the leave, and exceedsBalance judges a request against it.
 */
#include "core/json.h"
#include "core/record_fixtures.h"
#include "services/compensatory_balance.h"

#include <QTest>

using namespace compensatory_balance;
using namespace own_records;
using corvane::Json;
using corvane::test::oneDayLeave;

namespace {

// The days come as Json and not as a number because stored values may be text: the cases pass 1.5,
// "1.5" and "abc".
OvertimeRecord overtime(const QString& employeeId, const QString& name, const QString& start,
                        const QString& end, Json compensatory)
{
    Json object = Json::object();
    object["employeeId"] = corvane::toJson(employeeId);
    object["employeeName"] = corvane::toJson(name);
    object["startDateTime"] = corvane::toJson(start);
    object["endDateTime"] = corvane::toJson(end);
    object["compensatoryDays"] = std::move(compensatory);
    return OvertimeRecord(std::move(object));
}

} // namespace

// The balance window, which overtime entries an employee owns, the earned days with and
// without the owner index, and the balance against the compensatory leave taken.
class TestCompensatoryBalance : public QObject {
    Q_OBJECT

private slots:
    void balanceWindowFromToday()
    {
        // The window covers the whole previous year and the whole current one, up to the last
        // second of 31 December, wherever in the year the day lies.
        const BalanceWindow window = balanceWindow(QDate(2025, 6, 15));
        QCOMPARE(window.start.dateTime(), QDateTime(QDate(2024, 1, 1), QTime(0, 0)));
        QCOMPARE(window.end.dateTime(), QDateTime(QDate(2025, 12, 31), QTime(23, 59, 59)));
    }

    void compensatoryEarned_data()
    {
        QTest::addColumn<QString>("entryId");
        QTest::addColumn<QString>("entryName");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<QString>("ownerId");
        QTest::addColumn<QString>("ownerName");
        QTest::addColumn<double>("submission"); // earned as the submission counts it
        QTest::addColumn<double>("preview");    // earned as the preview counts it (owner typed)
        // The variable none is a null QString and stands for an absent id or name.
        const QString id = QStringLiteral("E01"), name = QStringLiteral("张伟"), none;
        const QString inYear = QStringLiteral("2025-03-01T09:00:00.000");
        // Today is 2025-06-15: the window runs from 2024-01-01 to 2025-12-31.
        QTest::addRow("ends on 1 January of the previous year")
            << id << name << QStringLiteral("2023-12-31T18:00") << QStringLiteral("2024-01-01T02:00") << id
            << name << 1.5 << 1.5;
        // This entry ends six hours before the window opens and counts nothing. The row above also
        // starts in 2023 but ends inside the window, and its 1.5 days count in full: touching the
        // window is enough, and the days are not split.
        QTest::addRow("ends on 31 December two years back")
            << id << name << QStringLiteral("2023-12-31 09:00") << QStringLiteral("2023-12-31 18:00") << id
            << name << 0.0 << 0.0;
        // Midnight on 1 January 2026 is one second past the window's end.
        QTest::addRow("starts after the window")
            << id << name << QStringLiteral("2026-01-01T00:00") << QStringLiteral("2026-01-01T08:00") << id
            << name << 0.0 << 0.0;
        // An empty start is read as 2024-01-01 and an empty end as 2025-12-31, so an entry without
        // dates falls inside the window.
        QTest::addRow("empty moments count as the window's bounds")
            << id << name << QString() << QString() << id << name << 1.5 << 1.5;
        QTest::addRow("id in another case")
            << QStringLiteral("e01") << none << inYear << inYear << id << name << 1.5 << 1.5;
        // IdOrName accepts a match on either field. TypedIdElseName sees that the owner has an id,
        // E01, and then leaves the name aside, so the entry without an id is lost to it.
        QTest::addRow("only the name: the submission counts it, the typed-id preview does not")
            << none << name << inYear << inYear << id << name << 1.5 << 0.0;
        QTest::addRow("namesake with another id: counted by name")
            << QStringLiteral("E02") << name << inYear << inYear << id << name << 1.5 << 0.0;
        // Ids are compared whole: E011 begins with E01 but belongs to someone else.
        QTest::addRow("another employee whose id contains the id")
            << QStringLiteral("E011") << QStringLiteral("李四") << inYear << inYear << id << name << 0.0
            << 0.0;
        // Two empty names are not a match; otherwise this employee would collect the days of E09.
        QTest::addRow("employee without a name collects no nameless entry")
            << QStringLiteral("E09") << none << inYear << inYear << id << none << 0.0 << 0.0;
        QTest::addRow("employee with a blank name collects no blank-named entry")
            << QStringLiteral("E09") << QStringLiteral(" ") << inYear << inYear << id << QStringLiteral(" ")
            << 0.0 << 0.0;
        // With no owner id, TypedIdElseName falls back to the name, and both modes agree.
        QTest::addRow("no typed id: the preview goes by the name")
            << none << name << inYear << inYear << none << name << 1.5 << 1.5;
    }
    void compensatoryEarned()
    {
        QFETCH(QString, entryId);
        QFETCH(QString, entryName);
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(QString, ownerId);
        QFETCH(QString, ownerName);
        QFETCH(double, submission);
        QFETCH(double, preview);
        // A single entry of 1.5 days, so a sum is either 1.5 or 0 and shows directly whether the
        // entry was counted.
        const QList<OvertimeRecord> entries = {overtime(entryId, entryName, start, end, 1.5)};
        const Owner owner{ownerId, ownerName};
        const BalanceWindow window = balanceWindow(QDate(2025, 6, 15));
        QCOMPARE(earnedCompensatoryDays(entries, owner, OvertimeMatch::IdOrName, window), submission);
        QCOMPARE(earnedCompensatoryDays(entries, owner, OvertimeMatch::TypedIdElseName, window), preview);
        const OvertimeOwnerIndex index(entries);
        QCOMPARE(index.earnedCompensatoryDays(owner, OvertimeMatch::IdOrName, window), submission);
        QCOMPARE(index.earnedCompensatoryDays(owner, OvertimeMatch::TypedIdElseName, window), preview);
    }

    // The grouped sums visit the same entries in the same order as the walk over the list.
    void compensatoryEarnedByOwnerIndex()
    {
        const QString in = QStringLiteral("2025-03-01T09:00");
        const QString out = QStringLiteral("2023-03-01T09:00");
        const QList<OvertimeRecord> entries = {
            overtime(QStringLiteral("e01"), QStringLiteral("张伟"), in, in, 0.1),
            overtime(QStringLiteral("E02"), QStringLiteral("张伟"), in, in, 0.2),
            overtime(QStringLiteral("E01"), QStringLiteral("李四"), in, in, 0.3),
            overtime(QStringLiteral("E01"), QStringLiteral("张伟"), out, out, 5),
            overtime(QString(), QStringLiteral("张伟"), in, in, corvane::toJson(QStringLiteral("0.7"))),
            overtime(QString(), QString(), in, in, 9),
            overtime(QStringLiteral("E03"), QString(), in, in, 4),
        };
        const OvertimeOwnerIndex index(entries);
        const BalanceWindow window = balanceWindow(QDate(2025, 6, 15));
        // The owners cover an id with a name, a name alone, an id alone, neither, and someone with
        // no entries at all.
        for (const Owner& owner :
             {Owner{QStringLiteral("E01"), QStringLiteral("张伟")}, Owner{QString(), QStringLiteral("张伟")},
              Owner{QStringLiteral("E03"), QString()}, Owner{QString(), QString()},
              Owner{QStringLiteral("E09"), QStringLiteral("王五")}}) {
            for (const OvertimeMatch match : {OvertimeMatch::IdOrName, OvertimeMatch::TypedIdElseName})
                QCOMPARE(index.earnedCompensatoryDays(owner, match, window),
                         earnedCompensatoryDays(entries, owner, match, window));
        }
        // For E01 张伟 the entries count by id (0.1 and 0.3) or by name (0.2 and the text "0.7").
        // The first matches by both and is still added once. The 5 days of 2023 lie outside the
        // window, and the 9 and 4 belong to neither the id nor the name.
        QCOMPARE(index.earnedCompensatoryDays({QStringLiteral("E01"), QStringLiteral("张伟")},
                                              OvertimeMatch::IdOrName, window),
                 0.1 + 0.2 + 0.3 + 0.7);
    }

    void compensatoryBalance()
    {
        const QString in = QStringLiteral("2025-03-01T09:00");
        const QList<OvertimeRecord> entries = {
            overtime(QStringLiteral("E01"), QString(), in, in, corvane::toJson(QStringLiteral("1.5"))),
            overtime(QStringLiteral("E01"), QString(), in, in, corvane::toJson(QStringLiteral("abc"))),
            overtime(QStringLiteral("E01"), QString(), in, in, 1),
        };
        const Owner owner{QStringLiteral("E01"), QStringLiteral("张伟")};
        const double earned = earnedCompensatoryDays(entries, owner, OvertimeMatch::IdOrName,
                                                     balanceWindow(QDate(2025, 6, 15)));
        // The text "1.5" is read as a number, "abc" adds nothing and spoils nothing, and the 1 is
        // added: 2.5.
        QCOMPARE(earned, 2.5);
        const QString d = QStringLiteral("2025-04-01");
        const QString type = QStringLiteral("补休");
        const QList<LeaveRecord> taken = {
            oneDayLeave(QStringLiteral("3"), QStringLiteral("E01"), type, d, 1),
            oneDayLeave(QStringLiteral("4"), QStringLiteral("E01"), type, d, 0.5, true),
            oneDayLeave(QStringLiteral("5"), QStringLiteral("E01"), type, d, 2),
        };
        // In edit mode the edited record is not counted as taken.
        QCOMPARE(signedDaysSum(taken, QStringLiteral("5")), 0.5);
        // Record 4 counts as minus 0.5, so the leave taken is 1 - 0.5 = 0.5, with record 5 left
        // out, and the balance is 2.5 - 0.5 = 2.
        const double balance = earned - signedDaysSum(taken, QStringLiteral("5"));
        // Using up the balance exactly is allowed.
        QVERIFY(!exceedsBalance(2, balance));
        QVERIFY(exceedsBalance(2.0 + 1e-6, balance));
        // An excess of 1e-10 passes as rounding noise from adding fractions, while 1e-6 above
        // already counts as too much. A changed tolerance has to stay between the two.
        QVERIFY(!exceedsBalance(balance + 1e-10, balance));
    }
};

QTEST_GUILESS_MAIN(TestCompensatoryBalance)
#include "test_compensatory_balance.moc"
