// A restore, a clear-all and a data-settings import stopped at each of their write steps, as
// a killed program stops there, and the program started again: the tables, system_config,
// the accounts and the preferences are all as before or all as after.

#include "core/json.h"
#include "core/record_fixtures.h"
#include "core/row.h"
#include "core/storage_fixture.h"
#include "services/auth_service.h"
#include "services/config_keys.h"
#include "services/database_service.h"
#include "services/storage_service.h"

#include <QTest>

#include <memory>
#include <optional>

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

    // Everything the operations change: the whole-data object, the rows of system_config
    // and the raw preferences.
    QString state()
    {
        QString text = corvane::dumpJson(wait(corvane::test::storage().backupData()));
        for (const corvane::Row& row :
             _fixture->select(QStringLiteral("SELECT key, value FROM system_config ORDER BY key")))
            text += u'\n' + row.textOr(QStringLiteral("key"), {}) + u'=' +
                    row.textOr(QStringLiteral("value"), {});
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

    // Runs the operation stopped at the row's step and, for a step before the commit that it
    // passes, compares the state with the one before; gives whether the state after is to be
    // checked.
    bool stoppedAfterCommit(QCoro::Task<void> (*operation)())
    {
        QFETCH(QByteArray, step);
        QFETCH(bool, after);
        const QString before = state();
        const bool failed = runStopped(step, operation);
        // An operation that does not pass the step runs to its end.
        const bool stopped = passes(step);
        [&] {
            QCOMPARE(failed, stopped);
            if (!after && stopped)
                QCOMPARE(state(), before);
        }();
        return (after || !stopped) && !QTest::currentTestFailed();
    }

    static QCoro::Task<void> restoreFile()
    {
        return corvane::test::storage().restoreDataWithDuplicates(file(), true);
    }
    static QCoro::Task<void> clearAll() { return corvane::test::storage().clearAllData(); }
    static QCoro::Task<void> importSettings()
    {
        const year_recount::Outcome recount =
            co_await corvane::test::storage().importDataSettings(settingsFile(), 2025);
        if (recount.failure)
            throw corvane::Error(*recount.failure);
    }

    // The data-settings file imported: six kinds that differ from the seeded data, four the
    // file leaves empty.
    static DataSettings settingsFile()
    {
        DataSettings s;
        s.departments = texts({"新部门"});
        s.leaveTypes = texts({"年假", "丧假"});
        s.workdays = parseJson(QStringLiteral(R"({"周一":true,"周二":true,"周三":true,"周四":true,)"
                                              R"("周五":true,"周六":true,"周日":false})"));
        s.holidayRecords = parseJson(QStringLiteral(
            R"([{"id":"1_1","startDate":"2025-05-01","endDate":"2025-05-01","type":"休息日"}])"));
        s.shiftFlexMemberIds = texts({"E1"});
        s.parentalLeaveInfos = parseJson(
            QStringLiteral(R"([{"id":"2_1","employeeId":"E1","employeeName":"张三","active":true}])"));
        return s;
    }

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
        // A record of the clock's year, which a new holiday on 1 May makes one day.
        _fixture->exec(QStringLiteral(
            "INSERT INTO leave_records (id, employee_id, employee_name, department, leave_type, start_date, "
            "start_period, end_date, end_period, days, created_at) VALUES (2, 'E1', '张三', '办公室', "
            "'事假', '2025-04-30', '上午', '2025-05-01', '下午', 2, '2025-04-01T08:00:00.000')"));
        wait(corvane::test::storage().saveOptionList(OptionListKind::Departments, texts({"办公室"})));
        wait(corvane::test::storage().saveOptionList(OptionListKind::LeaveTypes, texts({"病假"})));
        wait(corvane::test::storage().setHidePoliticalStatus(true));
        corvane::test::storage().preferences().setText(prefs::savedUsername, QStringLiteral("clerk1"));
        _fixture->startStorage();
    }

    QStringList employeeIds()
    {
        QStringList ids;
        for (const Employee& employee : wait(corvane::test::database().getEmployees()))
            ids.append(employee.id);
        return ids;
    }

    // Each record's id and stored days.
    QStringList days()
    {
        QStringList list;
        for (const corvane::Row& row :
             _fixture->select(QStringLiteral("SELECT id, days FROM leave_records ORDER BY id")))
            list.append(row.value(QStringLiteral("id")).toString() + u'=' +
                        QString::number(row.realOr(QStringLiteral("days"), -1)));
        return list;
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
        const auto row = wait(corvane::test::database().getSystemConfig(corvane::config::keyOf(key)));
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
    // preferences file. An operation that does not pass it runs to its end.
    static bool passes(const QByteArray& step)
    {
        return step != "not stopped" && !(corvane::test::onTestServer() &&
                                          (step == "preferences staged" || step == "preferences written" ||
                                           step == "pending row removed"));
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
        _clock = std::make_unique<corvane::test::TestClock>(corvane::test::localMoment(2025, 3, 4, 9),
                                                            &corvane::test::storage());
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
        addSteps({{"preferences staged", false},
                  {"employees replaced", false},
                  {"tables replaced", false},
                  {"settings rows written", false},
                  {"restore committed", true},
                  {"preferences written", true},
                  {"pending row removed", true},
                  {"not stopped", true}});
    }
    void restoreStoppedAtEachStep()
    {
        if (!stoppedAfterCommit(&TestStorageInterruption::restoreFile))
            return;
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
        addSteps({{"preferences staged", false},
                  {"tables emptied", false},
                  {"default rows written", false},
                  {"settings rows written", false},
                  {"clear committed", true},
                  {"preferences written", true},
                  {"pending row removed", true},
                  {"not stopped", true}});
    }
    void clearStoppedAtEachStep()
    {
        if (!stoppedAfterCommit(&TestStorageInterruption::clearAll))
            return;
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

    void dataSettingsImportStoppedAtEachStep_data()
    {
        addSteps({{"preferences staged", false},
                  {"setting row written", false},
                  {"year recounted", false},
                  {"settings committed", true},
                  {"preferences written", true},
                  {"pending row removed", true},
                  {"not stopped", true}});
    }
    void dataSettingsImportStoppedAtEachStep()
    {
        if (!stoppedAfterCommit(&TestStorageInterruption::importSettings))
            return;
        const DataSettings file = settingsFile();
        compareList(prefs::departments, file.departments);
        compareList(prefs::leaveTypes, file.leaveTypes);
        QCOMPARE(corvane::dumpJson(wait(corvane::test::storage().getWorkdayMap())),
                 corvane::dumpJson(file.workdays));
        QCOMPARE(corvane::dumpJson(wait(corvane::test::storage().getHolidayRecords())),
                 corvane::dumpJson(file.holidayRecords));
        QCOMPARE(wait(corvane::test::storage().getShiftFlexMembers()),
                 std::optional(file.shiftFlexMemberIds));
        QCOMPARE(corvane::dumpJson(wait(corvane::test::storage().getParentalLeaveInfos())),
                 corvane::dumpJson(file.parentalLeaveInfos));
        // The year's record is counted over the new holiday; the earlier year's is not.
        QCOMPARE(days(), texts({"1=1", "2=1"}));
        // The kinds the file leaves empty keep their data.
        QVERIFY(wait(corvane::test::storage().getHidePoliticalStatus()));
        QCOMPARE(usernames(), texts({"admin", "cx", "clerk1"}));
        QVERIFY(!_fixture->configKeys().contains(corvane::config::pendingPreferences));
    }

    // A database that refuses one of the kinds (the last written) fails the whole import.
    void dataSettingsImportRefusedInTheMiddle()
    {
        const QString before = state();
        _fixture->refuseSettingWrites(corvane::config::keyOf(prefs::parentalLeaveInfos));
        bool failed = false;
        try {
            wait(importSettings());
        } catch (const std::exception&) {
            failed = true;
        }
        QVERIFY(failed);
        QCOMPARE(state(), before);
        _fixture->startStorage();
        QCOMPARE(state(), before);
    }
};

QTEST_GUILESS_MAIN(TestStorageInterruption)
#include "test_storage_interruption.moc"
