/*
 * Runs the storage service's clearAllData() against a filled workplace and checks what remains,
 * both after success and after failures. init() builds a fresh fixture and seeds it before each
 * test, so a test starts from the same accounts, rows and settings and may damage them freely.
 * Results are read back through the service and also straight from the two stores, the
 * system_config table and the preferences. With a test server the lists and accounts live in the
 * database, otherwise in the preferences, so several expectations branch on onTestServer().
 */
#include "core/console.h"
#include "core/console_capture.h"
#include "core/faulty_writer.h"
#include "core/file_io.h"
#include "core/json.h"
#include "core/record_fixtures.h"
#include "core/storage_fixture.h"
#include "core/storage_service_probe.h"
#include "services/auth_service.h"
#include "services/database_service.h"
#include "services/password_hash.h"
#include "services/storage_service.h"

#include <QTest>

#include <cerrno>
#include <memory>

using corvane::Json;
using corvane::parseJson;
using corvane::test::accounts;
using corvane::test::ConsoleCapture;
using corvane::test::L;
using corvane::test::StorageFixture;
using corvane::test::storedAccount;
using corvane::test::texts;
using corvane::test::wait;
namespace prefs = corvane::prefs;

namespace {

// Keeps the order in which the accounts are stored, so comparing with a literal list checks that
// order as well as the names.
QStringList usernames()
{
    QStringList names;
    for (const UserAccount& candidate : wait(corvane::test::storage().getUserAccounts()))
        names.append(candidate.username);
    return names;
}

// Only these two lists come back with defaults after a clear; departments, positions and
// identities come back empty.
const QStringList kDefaultStatuses = corvane::test::defaultPoliticalStatuses();
const QStringList kDefaultLeaveTypes = corvane::test::defaultLeaveTypes();

} // namespace

class TestStorageClear : public QObject {
    Q_OBJECT

    std::unique_ptr<StorageFixture> _fixture;

    // A workplace in use: accounts admin, cx and two ordinary ones, employees, leave
    // records and every kind of setting in both stores.
    void seed()
    {
        // The storage has to be started before the account service, whose init() creates admin and
        // cx. The account calls below need admin to exist already.
        _fixture->startStorage();
        wait(accounts().init(std::make_shared<Session>()));
        QVERIFY(wait(accounts().createAccount(QStringLiteral("clerk1"), QStringLiteral("p"), 1)));
        QVERIFY(wait(accounts().createAccount(QStringLiteral("clerk2"), QStringLiteral("p"), 1)));
        // endState() compares the security question, answer hash and salt before and after the
        // clear, so they need real values here.
        QVERIFY(wait(accounts().updateSecurityInfo(QStringLiteral("admin"), QStringLiteral("问"),
                                                   QStringLiteral("答"))));
        // Moves admin away from the initial password. Without this a reset to the initial password
        // could not be told from a password that was left alone.
        QVERIFY(wait(accounts().changePassword(QStringLiteral("admin"), QStringLiteral("Tq7#kz2!"))));
        // The leave record below refers to this employee by id. fullDiskRefusesTheClear() counts
        // on exactly one employee row.
        _fixture->exec(
            QStringLiteral("INSERT INTO employees (id, name, gender, department, position, identity, "
                           "political_status, work_start_date) "
                           "VALUES ('E1', '张三', '男', '办公室', '科员', '在编', '群众', '2015-07-01')"));
        _fixture->exec(QStringLiteral("INSERT INTO leave_records (employee_id, employee_name, department, "
                                      "leave_type, start_date, start_period, "
                                      "end_date, end_period, days, created_at) VALUES ('E1', '张三', "
                                      "'办公室', '事假', '2024-03-05', '上午', "
                                      "'2024-03-05', '下午', 1, '2024-03-01T08:00:00.000')"));
        // The settings are given values that a clear must visibly undo. Saturday, for example, is
        // stored as true here, while the map read after a clear has it false.
        wait(corvane::test::storage().saveOptionList(OptionListKind::Departments, texts({"办公室"})));
        wait(corvane::test::storage().saveOptionList(OptionListKind::PoliticalStatuses, texts({"群众"})));
        wait(corvane::test::storage().saveOptionList(OptionListKind::LeaveTypes, texts({"年假"})));
        wait(corvane::test::storage().saveWorkdayMap(parseJson(QStringLiteral(R"({"周六":true})"))));
        wait(corvane::test::storage().saveCustomWorkDays(texts({"周六-上午"})));
        wait(corvane::test::storage().saveHolidayRecords(parseJson(QStringLiteral(R"([{"id":"1"}])"))));
        wait(corvane::test::storage().saveOvertimeRecords(parseJson(QStringLiteral(R"([{"id":"2"}])"))));
        wait(corvane::test::storage().saveParentalLeaveInfos(parseJson(QStringLiteral(R"([{"id":"3"}])"))));
        wait(corvane::test::storage().saveIncludeHolidaysMemory(
            parseJson(QStringLiteral(R"({"年假":true})"))));
        wait(corvane::test::storage().setHidePoliticalStatus(true));
        // Written straight through the database service because endState() expects this row to be
        // gone as well, although no storage operation is used to read it.
        wait(corvane::test::database().setSystemConfig(QStringLiteral("shiftFlexMembers"),
                                                       QStringLiteral(R"(["E1"])")));
        // These two entries exist in the preferences only. After a clear of the file database
        // neither may be left, while a failed clear must keep savedUsername.
        corvane::test::storage().preferences().setText(prefs::savedUsername, QStringLiteral("admin"));
        corvane::test::storage().preferences().setInteger(prefs::lastVersionCheckTs, 1);
    }

    // What a failed clear must leave as it was: the accounts and the five lists as read.
    QString readState()
    {
        // Accounts are joined in stored order, so a changed order also makes two states differ.
        // Each list then adds a line: departments holding one entry give "\n办公室", an empty list
        // gives just the line break.
        QString state;
        for (const UserAccount& user : wait(corvane::test::storage().getUserAccounts()))
            state += corvane::dumpJson(user.toJson());
        // The elements of a braced list are evaluated left to right, so the reads run one after
        // another in this order and the text is built the same way each time.
        for (const QStringList& list :
             {wait(corvane::test::storage().getOptionList(OptionListKind::Departments)),
              wait(corvane::test::storage().getOptionList(OptionListKind::Positions)),
              wait(corvane::test::storage().getOptionList(OptionListKind::Identities)),
              wait(corvane::test::storage().getOptionList(OptionListKind::PoliticalStatuses)),
              wait(corvane::test::storage().getOptionList(OptionListKind::LeaveTypes))})
            state += u'\n' + list.join(u'|');
        return state;
    }

private slots:
    // Qt Test calls this before each test function and before each row of a data table. If a
    // QVERIFY in seed() fails, it returns from seed() only, but Qt Test then does not run the test
    // function.
    void init()
    {
        _fixture = std::make_unique<StorageFixture>();
        seed();
    }
    // Destroys the fixture before the next init() builds another. Assignment in init() alone would
    // construct the new one while the old one was still alive.
    void cleanup() { _fixture.reset(); }

    // Checks a successful clear in three stages: the values the services read, the raw keys left
    // in both stores, and the accounts after a restart.
    void endState()
    {
        // A copy taken before the clear, since id, creation time and security data of admin must
        // survive it. The dereference needs admin to be stored.
        const UserAccount before = *storedAccount(QStringLiteral("admin"));
        const corvane::Moment now = corvane::test::localMoment(2025, 1, 2, 3, 4, 5, 678);
        // Holds the storage's time still during the clear, because the new salt is derived from
        // the current time and is computed again below.
        corvane::test::TestClock clock(now, &corvane::test::storage());
        ConsoleCapture console;
        wait(corvane::test::storage().clearAllData());
        QVERIFY(console.contains(QStringLiteral("数据库数据清空成功")));
        QVERIFY(console.contains(QStringLiteral("所有数据清空成功")));

        QCOMPARE(usernames(), texts({"admin"}));
        const UserAccount admin = *storedAccount(QStringLiteral("admin"));
        // The salt is the Base64 of the milliseconds, their remainder by 1000000 and the user
        // name. If the local zone is UTC, the milliseconds are 1735787045678 and the text is
        // "1735787045678-45678-admin"; the remainder loses its leading zero.
        const qint64 msecs = now.toUsecsSinceEpoch() / 1000;
        QCOMPARE(admin.salt,
                 L(QStringLiteral("%1-%2-admin").arg(msecs).arg(msecs % 1000000).toUtf8().toBase64()));
        // The hash has to match the initial password under the new salt, not the salt that admin
        // had before.
        QCOMPARE(admin.passwordHash, corvane::hashSecret(StorageFixture::adminPassword(), admin.salt));
        QVERIFY(admin.firstLogin);
        QCOMPARE(admin.id, before.id);
        QCOMPARE(admin.createTime, before.createTime);
        QCOMPARE(admin.securityQuestion, before.securityQuestion);
        QCOMPARE(admin.securityAnswerHash, before.securityAnswerHash);
        QCOMPARE(admin.securitySalt, before.securitySalt);

        QCOMPARE(wait(corvane::test::storage().getOptionList(OptionListKind::Departments)), QStringList{});
        QCOMPARE(wait(corvane::test::storage().getOptionList(OptionListKind::Positions)), QStringList{});
        QCOMPARE(wait(corvane::test::storage().getOptionList(OptionListKind::Identities)), QStringList{});
        QCOMPARE(wait(corvane::test::storage().getOptionList(OptionListKind::PoliticalStatuses)),
                 kDefaultStatuses);
        QCOMPARE(wait(corvane::test::storage().getOptionList(OptionListKind::LeaveTypes)),
                 kDefaultLeaveTypes);
        QCOMPARE(
            corvane::dumpJson(wait(corvane::test::storage().getWorkdayMap())),
            L(R"({"周一":true,"周二":true,"周三":true,"周四":true,"周五":true,"周六":false,"周日":false})"));
        QCOMPARE(wait(corvane::test::storage().getCustomWorkDays()), QStringList{});
        QCOMPARE(wait(corvane::test::storage().getHolidayRecords()).size(), size_t(0));
        QCOMPARE(wait(corvane::test::storage().getOvertimeRecords()).size(), size_t(0));
        QCOMPARE(wait(corvane::test::storage().getParentalLeaveInfos()).size(), size_t(0));
        QCOMPARE(wait(corvane::test::storage().getIncludeHolidaysMemory()).size(), size_t(0));
        QVERIFY(!wait(corvane::test::storage().getHidePoliticalStatus()));
        // No value at all is expected, which means the row was deleted and not merely set to an
        // empty text.
        QCOMPARE(wait(corvane::test::database().getSystemConfig(QStringLiteral("shiftFlexMembers"))),
                 std::nullopt);
        QCOMPARE(wait(corvane::test::database().getAllEmployees()).size(), 0);
        QCOMPARE(wait(corvane::test::storage().getLeaveRecords()).size(), 0);
        // The reads above would give defaults whether or not an entry exists, so the preferences
        // keys are examined directly. They are sorted because the comparison depends on order.
        QStringList entries;
        for (const auto& [key, value] : corvane::test::storage().preferences().snapshot())
            entries.append(key);
        entries.sort();
        if (corvane::test::onTestServer()) {
            // The lists and the administrator are rows of the database; the preferences get none.
            QCOMPARE(_fixture->configKeys(),
                     texts({"default_username", "departments", "hide_political_status", "identities",
                            "leave_types", "political_status", "positions", "user_accounts"}));
            // Just these three keys are checked here; the test makes no demand on other entries
            // left in the preferences with a server.
            for (const char* key : {"departments", "leave_types", "user_accounts"})
                QVERIFY(!entries.contains(L(key)));
        } else {
            // The lists live in the preferences only; system_config holds what a new database holds.
            QCOMPARE(_fixture->configKeys(), texts({"default_username", "hide_political_status"}));
            QCOMPARE(entries, texts({"departments", "identities", "leave_types", "political_status",
                                     "positions", "user_accounts"}));
        }

        // The next start copies the non-empty lists back and creates cx again.
        _fixture->reopenPreferences();
        // The account service is initialised only after the storage has started, as in seed().
        // With the file database the leave_types row checked below was absent a moment ago, so
        // finding it shows that the start copied the list.
        _fixture->startStorage();
        wait(accounts().init(std::make_shared<Session>()));
        QCOMPARE(usernames(), texts({"admin", "cx"}));
        QVERIFY(wait(corvane::test::database().getSystemConfig(QStringLiteral("leave_types"))));
        QVERIFY(wait(accounts().login(std::make_shared<Session>(), QStringLiteral("admin"),
                                      StorageFixture::adminPassword())));
        // The reset set firstLogin, and after the restart admin can log in with the initial
        // password but is still asked to change it.
        QVERIFY(wait(accounts().needForcePasswordChange(QStringLiteral("admin"))));
    }

    // A clear that finds no admin among the accounts still succeeds. It leaves the account list
    // empty, and admin comes back only when the account service is next initialised.
    void withoutAdministrator()
    {
        // This local list hides the accounts() helper for the rest of the function, which is why
        // the call further down is written with its full namespace.
        QList<UserAccount> accounts = wait(corvane::test::storage().getUserAccounts());
        accounts.removeIf([](const UserAccount& a) { return a.username == u"admin"; });
        wait(corvane::test::storage().saveUserAccounts(accounts));
        ConsoleCapture console;
        wait(corvane::test::storage().clearAllData());
        QVERIFY(console.contains(QStringLiteral("未找到管理员账户，将在清空后重新创建")));
        QCOMPARE(usernames(), QStringList{});
        _fixture->reopenPreferences();
        _fixture->startStorage();
        wait(corvane::test::accounts().init(std::make_shared<Session>()));
        QCOMPARE(usernames(), texts({"admin", "cx"}));
    }

    // Calls the reset step directly through the probe, on a list holding only admin, and then runs
    // a full clear with that step failing.
    void administratorPasswordReset()
    {
        corvane::test::TestClock clock(corvane::test::localMoment(2025, 1, 2), &corvane::test::storage());
        const QList<UserAccount> kept{*storedAccount(QStringLiteral("admin"))};
        const UserAccount first =
            StorageServiceProbe::resetAdminPasswordIfPresent(corvane::test::storage(), kept).first();
        // One millisecond is enough to change the salt, since the salt contains the millisecond
        // count. The same kept account is passed both times, so the time is the only difference.
        clock.advanceMsecs(1);
        const UserAccount second =
            StorageServiceProbe::resetAdminPasswordIfPresent(corvane::test::storage(), kept).first();
        QVERIFY(first.salt != second.salt);
        for (const UserAccount& reset : {first, second})
            QCOMPARE(reset.passwordHash, corvane::hashSecret(StorageFixture::adminPassword(), reset.salt));

        // Without an installed initial password the reset fails and admin keeps its hash.
        _fixture->setInitialPasswords({});
        // Capturing starts after the two successful resets, so the line checked below comes from
        // the failing one.
        ConsoleCapture console;
        const UserAccount unchanged =
            StorageServiceProbe::resetAdminPasswordIfPresent(corvane::test::storage(), kept).first();
        QVERIFY(console.contains(QStringLiteral("重置管理员密码失败: ")));
        QCOMPARE(unchanged.passwordHash, kept.first().passwordHash);
        QCOMPARE(unchanged.firstLogin, false);
        // The failed reset does not stop the clear: it completes without an exception, and admin
        // still has the password set in seed().
        wait(corvane::test::storage().clearAllData());
        QVERIFY(wait(accounts().isSamePassword(QStringLiteral("admin"), QStringLiteral("Tq7#kz2!"))));
    }

    // A clear whose database step fails leaves the accounts and the lists as they were.
    void failedDatabaseStep_data()
    {
        // true opens the database read-only and makes the attempt to grant write access throw.
        // false leaves it writable but refuses deletes from employees.
        QTest::addColumn<bool>("readOnly");
        QTest::addRow("read-only database") << true;
        QTest::addRow("database step refused otherwise") << false;
    }

    void failedDatabaseStep()
    {
        QFETCH(bool, readOnly);
        if (readOnly && corvane::test::onTestServer())
            QSKIP(corvane::test::kFileOnly); // the read-only file and its repair
        // A changed copy of the environment has no effect until reinstallDatabase() below puts it
        // in use.
        DatabaseEnvironment environment = _fixture->environment();
        if (readOnly) {
            environment.connectOptions = [] { return corvane::test::readOnlyConnectOptions(); };
            environment.grantWriteAccess = [](const QString&) -> QString {
                throw corvane::IoError(QStringLiteral("cannot grant"));
            };
        } else {
            _fixture->refuse(QStringLiteral("DELETE"), QStringLiteral("employees"));
            environment.grantWriteAccess = [](const QString&) { return QStringLiteral("ok"); };
        }
        _fixture->reinstallDatabase(environment);
        // Read after the reinstall, so both states are read through the same database setup and
        // differ only by what the clear did.
        const QString before = readState();
        const auto preferencesBefore = corvane::test::storage().preferences().snapshot();

        ConsoleCapture console;
        QString error;
        // The text is kept for the checks below. If nothing is thrown, error stays empty and the
        // search for the fragment fails the test.
        try {
            wait(corvane::test::storage().clearAllData());
        } catch (const std::exception& e) {
            error = corvane::errorText(e);
        }
        // The file's repair and retry end every failure in the read-only message; a server
        // has no file to repair, and a refusal other than a read-only store reaches the
        // caller in the server's words.
        const bool serverRefusal = !readOnly && corvane::test::onTestServer();
        const QString fragment = serverRefusal ? QStringLiteral("refused") : QStringLiteral("只读");
        QVERIFY2(error.contains(fragment), qPrintable(error));
        QVERIFY(console.contains(QStringLiteral("数据库清空失败: ")));
        QVERIFY(console.contains(QStringLiteral("清空数据过程中出错: ")));
        QCOMPARE(readState(), before);
        // Comparing sizes shows that no entry was added or removed; the values of the lists are
        // covered by readState().
        QCOMPARE(corvane::test::storage().preferences().snapshot().size(), preferencesBefore.size());
        QCOMPARE(corvane::test::storage().preferences().getText(prefs::savedUsername),
                 std::optional<QString>(QStringLiteral("admin")));
    }
    // A disk too full for the new preferences file refuses the clear as a whole, before the
    // database changes, with the reason. With a server the clear writes no preferences.
    void fullDiskRefusesTheClear()
    {
        // The accounts and lists, the employee count and the bytes of the preferences file
        // together show that neither store changed.
        const QString before = readState();
        const QString file = corvane::test::storage().preferences().filePath();
        const QByteArray bytes = corvane::test::onTestServer() ? QByteArray() : corvane::readWholeFile(file);
        auto fault = std::make_shared<corvane::test::FaultyWriter>();
        fault->room = 30;
        corvane::test::storage().preferences().useWriter(fault);
        QString error;
        try {
            wait(corvane::test::storage().clearAllData());
        } catch (const std::exception& e) {
            error = corvane::errorText(e);
        }
        // The faulty writer is taken out before the checks, so the later startStorage() does not
        // run into it.
        corvane::test::storage().preferences().useWriter({});
        const qsizetype employees = wait(corvane::test::database().getEmployees()).size();
        if (corvane::test::onTestServer()) {
            QCOMPARE(error, QString());
            QCOMPARE(employees, 0);
            return;
        }
        QVERIFY2(error.contains(corvane::test::systemReason(ENOSPC)), qPrintable(error));
        QCOMPARE(employees, 1);
        QCOMPARE(readState(), before);
        // The file must be identical byte for byte, so a partly written replacement would be
        // noticed even if the values in memory were still right.
        QCOMPARE(corvane::readWholeFile(file), bytes);
        _fixture->startStorage();
        QCOMPARE(readState(), before);
    }
};

// Runs the tests under a QCoreApplication, without a GUI. The moc output is included below because
// the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestStorageClear)
#include "test_storage_clear.moc"
