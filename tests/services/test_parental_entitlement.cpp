#include "core/json.h"
#include "services/parental_entitlement.h"

#include <QTest>

using namespace parental_leave;

namespace {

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
        QCOMPARE(activeEntitlement(infos, typed)->quota(), QStringLiteral("10"));
        QCOMPARE(entitlementQuota(infos[1]), 10.0);
        QCOMPARE(entitlementQuota(info(R"({"quota":" 2.5 "})")), 2.5);
        QCOMPARE(entitlementQuota(info(R"({"quota":5})")), 5.0);
        QCOMPARE(entitlementQuota(info(R"({"quota":"abc"})")), 0.0);
        QCOMPARE(entitlementQuota(info(R"({})")), 0.0);
    }

    void parseDateStr()
    {
        QCOMPARE(_parseDateStr(QStringLiteral(" 2024-03-05 ")), std::optional<QDate>(QDate(2024, 3, 5)));
        QVERIFY(!_parseDateStr(QString()));
        QVERIFY(!_parseDateStr(QStringLiteral("2024-02-30")));
        QVERIFY(!_parseDateStr(QStringLiteral("2024/03/05")));
    }
};

QTEST_GUILESS_MAIN(TestParentalEntitlement)
#include "test_parental_entitlement.moc"
