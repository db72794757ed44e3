// A resignation hands the resigned id to everything that names the employee: overtime
// entries, parental-leave entitlements and the shift/flexible-work members, in both stores,
// so that a new employee taking the old id inherits none of them.

#include "core/errors.h"
#include "core/json.h"
#include "core/storage_fixture.h"
#include "services/storage_service.h"

#include <QtTest>

#include <optional>

using corvane::Json;
using corvane::Moment;
using corvane::test::L;
using corvane::test::StorageFixture;
using corvane::test::wait;

namespace {

Employee employee(const QString& id)
{
    Employee e;
    e.id = id;
    e.name = L("张三");
    e.gender = L("男");
    e.department = L("技术部");
    e.position = L("工程师");
    e.identity = L("员工");
    e.politicalStatus = L("群众");
    e.joinDate = Moment::fromDate(QDate(2020, 1, 15));
    return e;
}

Json owned(const char* id, const char* name)
{
    return Json{{"id", std::string("e-") + id}, {"employeeId", id}, {"employeeName", name}};
}

} // namespace

class TestResignationMoves : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        _fixture.emplace();
        DatabaseService& db = _fixture->database();
        wait(db.insertEmployee(employee(QStringLiteral("101"))));
        wait(db.insertEmployee(employee(QStringLiteral("102"))));
        // " 101" (blanks) names 101; "101a" (other case of a longer id) and 1010 do not.
        const Json overtime = Json::array(
            {owned("101", "张三"), owned(" 101 ", "张三"), owned("102", "李四"), owned("1010", "王五")});
        const Json parental = Json::array({owned("101", "张三"), owned("101a", "某")});
        wait(corvane::test::storage().saveOvertimeRecords(overtime));
        wait(corvane::test::storage().saveParentalLeaveInfos(parental));
        wait(db.setSystemConfig(QStringLiteral("shiftFlexMembers"),
                                QString::fromUtf8(R"(["102"," 101","1011",101])")));
    }
    void cleanup() { _fixture.reset(); }

    void movesEveryEntryOfTheEmployeeInBothStores();
    void failedResignationMovesNothing();

private:
    std::optional<StorageFixture> _fixture;

    QString config(const char* key) const
    {
        return wait(_fixture->database().getSystemConfig(QString::fromLatin1(key))).value_or(QString());
    }
    QString mirror(const corvane::PreferenceKey& key) const
    {
        return corvane::test::storage().preferences().getText(key).value_or(QString());
    }
    // The preferences copy the move leaves: the database's text, or with a server none.
    QString mirrored(const char* key) const
    {
        return corvane::test::onTestServer() ? QString() : config(key);
    }
};

void TestResignationMoves::movesEveryEntryOfTheEmployeeInBothStores()
{
    QCOMPARE(wait(corvane::test::storage().setEmployeeResigned(QStringLiteral("101"), QStringLiteral("101"),
                                                               QStringLiteral("LZ101A"))),
             1);
    const Json overtime = corvane::parseJson(config("overtime_records"));
    QStringList owners;
    for (const Json& entry : overtime)
        owners.append(corvane::jsonString(entry["employeeId"]) + QLatin1Char('/') +
                      corvane::jsonString(entry["employeeName"]));
    QCOMPARE(owners, QStringList({L("LZ101A/张三"), L("LZ101A/张三"), L("102/李四"), L("1010/王五")}));
    QCOMPARE(mirror(corvane::prefs::overtimeRecords), mirrored("overtime_records"));

    const Json parental = corvane::parseJson(config("parental_leave_infos"));
    QCOMPARE(corvane::jsonString(parental[0]["employeeId"]), QStringLiteral("LZ101A"));
    QCOMPARE(corvane::jsonString(parental[1]["employeeId"]), QStringLiteral("101a"));
    QCOMPARE(mirror(corvane::prefs::parentalLeaveInfos), mirrored("parental_leave_infos"));

    QCOMPARE(config("shiftFlexMembers"), QStringLiteral(R"(["102","LZ101A","1011","LZ101A"])"));

    // The freed id starts with nothing: a new 101 earns no compensatory days of LZ101A.
    QVERIFY(!config("overtime_records").contains(QStringLiteral("\"101\"")));
}

void TestResignationMoves::failedResignationMovesNothing()
{
    // The new id is taken: the employee update fails on the key, and no list moves.
    const QString overtime = config("overtime_records");
    const QString parental = config("parental_leave_infos");
    const QString members = config("shiftFlexMembers");
    const QString overtimeMirror = mirror(corvane::prefs::overtimeRecords);
    bool failed = false;
    try {
        wait(corvane::test::storage().setEmployeeResigned(QStringLiteral("101"), QStringLiteral("101"),
                                                          QStringLiteral("102")));
    } catch (const corvane::Error&) {
        failed = true;
    }
    QVERIFY(failed);
    QCOMPARE(config("overtime_records"), overtime);
    QCOMPARE(config("parental_leave_infos"), parental);
    QCOMPARE(config("shiftFlexMembers"), members);
    QCOMPARE(mirror(corvane::prefs::overtimeRecords), overtimeMirror);
}

QTEST_GUILESS_MAIN(TestResignationMoves)
#include "test_resignation_moves.moc"
