// A restore and a clear-all stopped at each of their write steps, as a killed program stops
// there, and the program started again: the tables, system_config, the accounts and the
// preferences are all as before or all as after.

#include "core/json.h"
#include "core/record_fixtures.h"
#include "core/storage_fixture.h"
#include "services/auth_service.h"
#include "services/config_keys.h"
#include "services/database_service.h"
#include "services/storage_service.h"

#include <QTest>

#include <memory>

using corvane::Json;
using corvane::parseJson;
using corvane::test::accounts;
using corvane::test::L;
using corvane::test::StorageFixture;
using corvane::test::texts;
using corvane::test::wait;
namespace prefs = corvane::prefs;

namespace {

// Stops the write at one step for as long as it lives.
class StopAt {
public:
    explicit StopAt(const QByteArray& step)
    {
        corvane::test::storage().database().setWriteStepHook([step](const char* reached) {
            if (step == reached)
                throw corvane::Error(QStringLiteral("stopped at ") + QString::fromLatin1(reached));
        });
    }
    ~StopAt() { corvane::test::storage().database().setWriteStepHook({}); }
    StopAt(const StopAt&) = delete;
    StopAt& operator=(const StopAt&) = delete;
};

QStringList usernames()
{
    QStringList names;
    for (const UserAccount& account : wait(corvane::test::storage().getUserAccounts()))
        names.append(account.username);
    return names;
}

} // namespace

class TestStorageInterruption : public QObject {
    Q_OBJECT

    std::unique_ptr<StorageFixture> _fixture;
    std::unique_ptr<corvane::test::TestClock> _clock;

    // Everything either operation changes: the whole-data object, the keys of
    // system_config and the raw preferences.
    QString state()
    {
        QString text = corvane::dumpJson(wait(corvane::test::storage().backupData()));
        text += u'\n' + _fixture->configKeys().join(u',');
        for (const auto& [key, value] : corvane::test::storage().preferences().snapshot())
            text += u'\n' + key + u'=' + value.toString() + value.toStringList().join(u'|');
        return text;
    }

    // Runs the operation stopped at `step` (none: not stopped), then starts the program
    // again; gives whether the operation failed.
    bool runStopped(const QByteArray& step, QCoro::Task<void> (*operation)())
    {
        bool failed = false;
        {
            const StopAt stop(step);
            try {
                wait(operation());
            } catch (const std::exception&) {
                failed = true;
            }
        }
        _fixture->startStorage();
        return failed;
    }

    static QCoro::Task<void> restoreFile()
    {
        return corvane::test::storage().restoreDataWithDuplicates(file(), true);
    }
    static QCoro::Task<void> clearAll() { return corvane::test::storage().clearAllData(); }

    // The file restored: every part differs from the seeded data.
    static Json file()
    {
        return parseJson(QStringLiteral(
            R"({"employees":[{"id":"NEW","name":"赵六","gender":"女","department":"新部门","position":"科员",)"
            R"("identity":"在编","political_status":"群众","work_start_date":"2020-07-01"}],)"
            R"("leaveRecords":[{"id":9,"employee_id":"NEW","employee_name":"赵六","department":"新部门",)"
            R"("leave_type":"事假","start_date":"2024-05-06","start_period":"上午","end_date":"2024-05-06",)"
            R"("end_period":"下午","days":1.0,"created_at":"2024-05-01T08:00:00.000"}],)"
            R"("userAccounts":[{"id":"1_1","username":"admin","passwordHash":"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa",)"
            R"("salt":"s","isAdmin":true,"accountType":0,"createTime":"2024-01-01T00:00:00.000","firstLogin":false},)"
            R"({"id":"3_3","username":"restored","passwordHash":"0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef",)"
            R"("salt":"s2","isAdmin":false,"accountType":1,"createTime":"2024-01-02T00:00:00.000","firstLogin":true}],)"
            R"("departments":["新部门"],"positions":["新职务"],"leaveTypes":["年假","丧假"],"hidePoliticalStatus":false})"));
    }

    // Employees, a record, three accounts, lists and a flag in both stores.
    void seed()
    {
        _fixture->startStorage();
        wait(accounts().init(std::make_shared<Session>()));
        QVERIFY(wait(accounts().createAccount(QStringLiteral("clerk1"), QStringLiteral("p"), 1)));
        _fixture->exec(
            QStringLiteral("INSERT INTO employees (id, name, gender, department, position, identity, "
                           "political_status, work_start_date) "
                           "VALUES ('E1', '张三', '男', '办公室', '科员', '在编', '群众', '2015-07-01')"));
        _fixture->exec(QStringLiteral(
            "INSERT INTO leave_records (id, employee_id, employee_name, department, leave_type, start_date, "
            "start_period, end_date, end_period, days, created_at) VALUES (1, 'E1', '张三', '办公室', "
            "'事假', "
            "'2024-03-05', '上午', '2024-03-05', '下午', 1, '2024-03-01T08:00:00.000')"));
        wait(corvane::test::storage().saveDepartments(texts({"办公室"})));
        wait(corvane::test::storage().saveLeaveTypes(texts({"病假"})));
        wait(corvane::test::storage().setHidePoliticalStatus(true));
        corvane::test::storage().preferences().setText(prefs::savedUsername, QStringLiteral("clerk1"));
        _fixture->startStorage();
    }

    QStringList employeeIds()
    {
        QStringList ids;
        for (const Employee& employee : wait(DatabaseService::instance().getEmployees()))
            ids.append(employee.id);
        return ids;
    }

    QStringList recordIds()
    {
        QStringList ids;
        for (const LeaveRecord& record : wait(corvane::test::storage().getLeaveRecords()))
            ids.append(record.id);
        return ids;
    }

    // Both copies of a list: the database row (the copy that counts) and the preferences.
    // With a server the row is the only copy.
    void compareList(const corvane::PreferenceKey& key, const QStringList& expected)
    {
        const auto row = wait(DatabaseService::instance().getSystemConfig(corvane::config::keyOf(key)));
        if (corvane::test::onTestServer()) {
            QVERIFY(row);
            QVERIFY(!corvane::test::storage().preferences().contains(key));
        }
        if (row)
            QCOMPARE(corvane::stringList(parseJson(*row)), expected);
        if (!corvane::test::onTestServer())
            QCOMPARE(corvane::test::storage().preferences().getTextList(key).value_or(QStringList{}),
                     expected);
    }

    // Whether the operation passes the step: with a server nothing is written to the
    // preferences file after the commit.
    static bool passes(const QByteArray& step)
    {
        return step != "not stopped" && !(corvane::test::onTestServer() &&
                                          (step == "preferences written" || step == "pending row removed"));
    }

    static void addSteps(std::initializer_list<std::pair<const char*, bool>> steps)
    {
        QTest::addColumn<QByteArray>("step");
        QTest::addColumn<bool>("after");
        for (const auto& [step, after] : steps)
            QTest::addRow("%s", step) << QByteArray(step) << after;
    }

private slots:
    void init()
    {
        _clock = std::make_unique<corvane::test::TestClock>(corvane::test::localMoment(2025, 3, 4, 9));
        _fixture = std::make_unique<StorageFixture>();
        seed();
    }
    void cleanup()
    {
        _fixture.reset();
        _clock.reset();
    }

    void restoreStoppedAtEachStep_data()
    {
        addSteps({{"employees replaced", false},
                  {"tables replaced", false},
                  {"settings rows written", false},
                  {"restore committed", true},
                  {"preferences written", true},
                  {"pending row removed", true},
                  {"not stopped", true}});
    }
    void restoreStoppedAtEachStep()
    {
        QFETCH(QByteArray, step);
        QFETCH(bool, after);
        const QString before = state();
        const bool failed = runStopped(step, &TestStorageInterruption::restoreFile);
        QCOMPARE(failed, passes(step));
        if (!after) {
            QCOMPARE(state(), before);
            return;
        }
        QCOMPARE(employeeIds(), texts({"NEW"}));
        QCOMPARE(recordIds(), texts({"9"}));
        QCOMPARE(usernames(), texts({"admin", "restored"}));
        compareList(prefs::departments, texts({"新部门"}));
        compareList(prefs::positions, texts({"新职务"}));
        compareList(prefs::leaveTypes, texts({"年假", "丧假"}));
        QVERIFY(!wait(corvane::test::storage().getHidePoliticalStatus()));
        QCOMPARE(corvane::test::storage().preferences().getBoolean(prefs::hidePoliticalStatus),
                 corvane::test::onTestServer() ? std::nullopt : std::optional(false));
        QVERIFY(!_fixture->configKeys().contains(corvane::config::pendingPreferences));
    }

    void clearStoppedAtEachStep_data()
    {
        addSteps({{"tables emptied", false},
                  {"default rows written", false},
                  {"settings rows written", false},
                  {"clear committed", true},
                  {"preferences written", true},
                  {"pending row removed", true},
                  {"not stopped", true}});
    }
    void clearStoppedAtEachStep()
    {
        QFETCH(QByteArray, step);
        QFETCH(bool, after);
        const QString before = state();
        const bool failed = runStopped(step, &TestStorageInterruption::clearAll);
        QCOMPARE(failed, passes(step));
        if (!after) {
            QCOMPARE(state(), before);
            return;
        }
        QCOMPARE(employeeIds(), QStringList{});
        QCOMPARE(recordIds(), QStringList{});
        QCOMPARE(usernames(), texts({"admin"}));
        QVERIFY(corvane::test::storedAccount(QStringLiteral("admin"))->firstLogin);
        compareList(prefs::departments, {});
        compareList(prefs::leaveTypes, corvane::test::defaultLeaveTypes());
        QVERIFY(!wait(corvane::test::storage().getHidePoliticalStatus()));
        // The file's clear replaces the whole preferences file; with a server the desk's own
        // remembered user name stays.
        QCOMPARE(corvane::test::storage().preferences().contains(prefs::savedUsername),
                 corvane::test::onTestServer());
        QVERIFY(!_fixture->configKeys().contains(corvane::config::pendingPreferences));
    }
};

QTEST_GUILESS_MAIN(TestStorageInterruption)
#include "test_storage_interruption.moc"
