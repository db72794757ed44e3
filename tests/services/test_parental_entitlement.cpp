/*
 * Checks how the parental leave entry that applies to an employee is found in a stored list, how
 * its yearly days are read, and which day texts are accepted. Entries are built from JSON text, as
 * they would be stored. The look-up exists twice, as a walk through the list and as an index built
 * once for many questions, and the same cases are put to both so that they cannot drift apart.
 */
#include "core/json.h"
#include "services/parental_entitlement.h"
#include "services/parental_entitlement_internal.h"

#include <QTest>

using namespace parental_leave;
using namespace Qt::StringLiterals;

namespace {

// fromUtf8 matters here: the JSON texts contain Chinese names.
ParentalLeaveInfo info(const char* text)
{
    return ParentalLeaveInfo(corvane::parseJson(QString::fromUtf8(text)));
}

} // namespace

// Which entitlement applies to an employee, its yearly days and the day texts it is read from.
class TestParentalEntitlement : public QObject {
    Q_OBJECT

private slots:
    void parentalActiveBeforeLapsed()
    {
        const QList<ParentalLeaveInfo> infos = {
            info(R"({"employeeId":"E01","startDate":"2019-01-01","active":false})"),
            info(
                R"({"employeeId":"E01","startDate":"2023-01-01","endDate":"2025-12-31","active":true,"quota":"10"})"),
        };
        const Owner typed{QStringLiteral("E01"), QString()};
        // The inactive entry stands first in the list and has the same id, yet the active one
        // behind it is found.
        QCOMPARE(activeEntitlement(infos, typed)->quota(), QStringLiteral("10"));
        QCOMPARE(entitlementQuota(infos[1]), 10.0);
        // The quota may be a text, with blanks around it, or a number. A text that is no number
        // and a missing quota both give 0 instead of an error.
        QCOMPARE(entitlementQuota(info(R"({"quota":" 2.5 "})")), 2.5);
        QCOMPARE(entitlementQuota(info(R"({"quota":5})")), 5.0);
        QCOMPARE(entitlementQuota(info(R"({"quota":"abc"})")), 0.0);
        QCOMPARE(entitlementQuota(info(R"({})")), 0.0);
    }

    // One index answers many look-ups as the walk of the list did: id first, then name, the
    // first entry in stored order, without regard to case, active entries only.
    void indexedLookUp_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("onlyWithoutId");
        QTest::addColumn<QString>("quota"); // of the entry found, "" for none
        // The entry of 张伟 stands first, but the id decides before the name is looked at; e01 finds
        // E01 without regard to case.
        QTest::addRow("id before an earlier name") << u"e01"_s << u"张伟"_s << false << u"2"_s;
        QTest::addRow("first of two with the id") << u"E02"_s << u""_s << false << u"3"_s;
        // The id X9 is unknown, so the name is tried and finds the entry stored with an empty id.
        QTest::addRow("name when no id matches") << u"X9"_s << u"李四"_s << false << u"5"_s;
        QTest::addRow("inactive never") << u"E09"_s << u""_s << false << u""_s;
        // The two fallbacks differ here: the first entry with this name belongs to E00, which
        // AnyEntry accepts and, in the next row, OnlyEntriesWithoutId refuses.
        QTest::addRow("any namesake for the form") << u"Z1"_s << u"张伟"_s << false << u"1"_s;
        QTest::addRow("statistics: a namesake with an id is not taken")
            << u"Z1"_s << u"张伟"_s << true << u""_s;
        QTest::addRow("statistics: an entry without id by name") << u"Z1"_s << u"李四"_s << true << u"5"_s;
        // One entry has an empty id too. Two empty ids must not count as a match, or a blank form
        // would get that entry.
        QTest::addRow("an empty id matches no entry without id") << u""_s << u""_s << false << u""_s;
    }
    void indexedLookUp()
    {
        QFETCH(QString, id);
        QFETCH(QString, name);
        QFETCH(bool, onlyWithoutId);
        QFETCH(QString, quota);
        const QList<ParentalLeaveInfo> infos = {
            info(R"({"employeeId":"E00","employeeName":"张伟","active":true,"quota":"1"})"),
            info(R"({"employeeId":"E01","employeeName":"王五","active":true,"quota":"2"})"),
            info(R"({"employeeId":"E02","active":true,"quota":"3"})"),
            info(R"({"employeeId":"E02","active":true,"quota":"4"})"),
            info(R"({"employeeId":"","employeeName":"李四","active":true,"quota":"5"})"),
            info(R"({"employeeId":"E09","active":false,"quota":"6"})"),
        };
        const NameFallback fallback =
            onlyWithoutId ? NameFallback::OnlyEntriesWithoutId : NameFallback::AnyEntry;
        const ActiveEntitlements index(infos, fallback);
        const Owner typed{id, name};
        // A null pointer means that nothing was found. The list lives until the end of the test,
        // so the entry can be read through the pointer.
        const ParentalLeaveInfo* found = index.find(typed);
        QCOMPARE(found ? found->quota() : QString(), quota);
        // The walk gets the same list, owner and fallback and has to arrive at the same entry as
        // the index.
        const std::optional<ParentalLeaveInfo> walked = activeEntitlement(infos, typed, fallback);
        QCOMPARE(walked ? walked->quota() : QString(), quota);
    }

    void parseDateStr()
    {
        // Blanks around the text are dropped. An empty text, a day that does not exist (February
        // 2024 ends on the 29th) and slashes instead of hyphens give no date.
        QCOMPARE(_parseDateStr(QStringLiteral(" 2024-03-05 ")), std::optional<QDate>(QDate(2024, 3, 5)));
        QVERIFY(!_parseDateStr(QString()));
        QVERIFY(!_parseDateStr(QStringLiteral("2024-02-30")));
        QVERIFY(!_parseDateStr(QStringLiteral("2024/03/05")));
    }
};

QTEST_GUILESS_MAIN(TestParentalEntitlement)
#include "test_parental_entitlement.moc"
