// Several clerks' programs on one server database: each with a database service (its own
// connection) and a storage service over a preferences file of its own. And a connection
// that the server drops: the operation at hand fails in the program's words, the next one
// connects again.

#include "core/clock.h"
#include "core/json.h"
#include "core/server_fixture.h"
#include "core/sql.h"
#include "core/storage_fixture.h"
#include "core/wait.h"
#include "services/auth_service.h"
#include "services/database_service.h"
#include "services/initial_credentials.h"
#include "services/server_connection.h"
#include "services/session.h"
#include "services/storage_service.h"

#include <QScopeGuard>
#include <QSemaphore>
#include <QSettings>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

using corvane::Json;
using corvane::test::L;
using corvane::test::texts;
using corvane::test::wait;

// Lets a Json value be a test data column, as valuesAreShared() needs.
Q_DECLARE_METATYPE(Json)

namespace {

// One clerk's program: a database service and the storage service built on it. The order of the
// members matters, since storage is constructed from database and has to be destroyed before it.
struct Clerk {
    Clerk(const DatabaseEnvironment& environment, const QString& preferencesPath)
        : database(environment)
        , storage(database, corvane::Clock())
    {
        storage.openPreferences(preferencesPath);
    }
    DatabaseService database;
    StorageService storage;
};

// The changes two clerks make to the accounts at once.
enum class AccountChange { AddJia, AddYi, NewAdminPassword, DeleteCx };

// Turns a change into the function changeUserAccounts() takes, which edits the account list in
// place and returns true. The change is captured by value, so the function can run on a worker
// after this call has returned.
std::function<bool(QList<UserAccount>&)> changeOf(AccountChange change)
{
    return [change](QList<UserAccount>& accounts) {
        switch (change) {
        case AccountChange::AddJia:
        case AccountChange::AddYi: {
            UserAccount added;
            // The two additions differ in id and in name, so they can stand side by side in the
            // list.
            added.id = change == AccountChange::AddJia ? QStringLiteral("9_1") : QStringLiteral("9_2");
            added.username = change == AccountChange::AddJia ? L("甲") : L("乙");
            added.passwordHash = QStringLiteral("h");
            added.createTime = corvane::Clock().now();
            // Appending puts a new account last. The expected lists of the tests depend on that:
            // when both are added, the one whose transaction came second stands at the end.
            accounts.append(added);
            return true;
        }
        case AccountChange::NewAdminPassword:
            for (UserAccount& account : accounts) {
                if (account.username == u"admin")
                    account.passwordHash = QStringLiteral("changed");
            }
            return true;
        case AccountChange::DeleteCx:
            accounts.removeIf([](const UserAccount& account) { return account.username == u"cx"; });
            return true;
        }
        // Not reached by the four changes above, which all return inside the switch.
        return false;
    };
}

UserAccount account(const char* id, const char* username)
{
    UserAccount made;
    made.id = QString::fromUtf8(id);
    made.username = QString::fromUtf8(username);
    // Differs from the hash of an added account and from the changed one, so accountLines() shows
    // which change reached which account.
    made.passwordHash = QStringLiteral("initial");
    made.createTime = corvane::Clock().now();
    return made;
}

// The server's process behind the database service's connection.
qint64 backendPid(DatabaseService& database)
{
    // The query runs as a job of the database service and so reports the connection that the
    // storage calls over the same service use. It also makes the service connect if it has not
    // yet.
    std::function<qint64(QSqlDatabase&)> job = [](QSqlDatabase& db) {
        return corvane::selectRows(db, QStringLiteral("SELECT pg_backend_pid() AS pid"))
            .first()
            .integerOr(QStringLiteral("pid"), 0);
    };
    return wait(database.run<qint64>(std::move(job)));
}

// Whether the server process `pid` waits for a lock that another transaction holds.
bool waitsForALock(DatabaseService& database, qint64 pid)
{
    // pg_locks has a row with granted false for a lock that a process is still waiting for. An
    // aggregate query returns one row even when nothing matches, so first() has a row to take.
    std::function<qint64(QSqlDatabase&)> job = [pid](QSqlDatabase& db) {
        const QString sql =
            QStringLiteral("SELECT count(*) AS waiting FROM pg_locks WHERE pid = ? AND NOT granted");
        return corvane::selectRows(db, sql, {pid}).first().integerOr(QStringLiteral("waiting"), 0);
    };
    return wait(database.run<qint64>(std::move(job))) > 0;
}

// "username=hash" of each stored account, in the stored order.
QStringList accountLines(StorageService& storage)
{
    // Name and hash together make a lost addition, a lost deletion and a lost password change all
    // visible in one comparison.
    QStringList lines;
    for (const UserAccount& stored : wait(storage.getUserAccounts()))
        lines.append(stored.username + u'=' + stored.passwordHash);
    return lines;
}

} // namespace

// Has to stand outside the unnamed namespace, as the macro works at global scope, and before the
// tests that use the type as a data column.
Q_DECLARE_METATYPE(AccountChange)

class TestSharedServer : public QObject {
    Q_OBJECT

    std::unique_ptr<corvane::test::ServerDatabase> _server;
    std::unique_ptr<QTemporaryDir> _folder;
    // Kept so that a test can open a further database service with the same settings as the two
    // clerks.
    std::optional<DatabaseEnvironment> _environment;
    std::unique_ptr<Clerk> _first;
    std::unique_ptr<Clerk> _second;

    QString preferencesPath(const char* name) const { return _folder->filePath(QString::fromLatin1(name)); }

    // The keys a preferences file holds.
    static QStringList preferenceKeys(const QString& path)
    {
        // Opens the file anew for each look. A file that was never written has no keys and gives
        // an empty list.
        return QSettings(path, QSettings::IniFormat).allKeys();
    }

private slots:
    void init()
    {
        const std::optional<corvane::ServerSettings> cluster = corvane::test::testServerSettings();
        if (!cluster)
            QSKIP(corvane::test::kNoTestServer);
        _server = std::make_unique<corvane::test::ServerDatabase>(*cluster);
        _folder = std::make_unique<QTemporaryDir>();
        // Starts from the system's environment and then replaces both folders and the server, so
        // that a run works in the temporary folder and the test database and not in the user's
        // own.
        DatabaseEnvironment environment = DatabaseEnvironment::system();
        const QString folder = _folder->path();
        // The path is captured by value, so the function stays valid however long the environment
        // is kept.
        environment.workingDirectory = [folder] { return folder; };
        environment.documentsDirectory = [folder] { return folder; };
        environment.server = _server->settings();
        _environment = environment;
        // The two clerks share the server and the folder, and differ in the preferences file.
        _first = std::make_unique<Clerk>(environment, preferencesPath("first.ini"));
        _second = std::make_unique<Clerk>(environment, preferencesPath("second.ini"));
    }

    void cleanup()
    {
        // The clerks go first: their connections are on the server's database and their
        // preferences files in the folder, both released after them.
        _first.reset();
        _second.reset();
        _environment.reset();
        _server.reset();
        _folder.reset();
    }

    // The first clerk's change holds its transaction open until the server shows the
    // second's waiting for it: the second then changes the list the first stored, so
    // neither change is lost.
    void accountChangesAtOnceBothSurvive_data()
    {
        QTest::addColumn<AccountChange>("first");
        QTest::addColumn<AccountChange>("second");
        QTest::addColumn<QStringList>("stored");
        // Had the second clerk changed a list read before the first one's commit, its save would
        // write back admin and cx without 甲.
        QTest::addRow("an account added beside a password change")
            << AccountChange::AddJia << AccountChange::NewAdminPassword
            << texts({"admin=changed", "cx=initial", "甲=h"});
        QTest::addRow("a password change beside an account added")
            << AccountChange::NewAdminPassword << AccountChange::AddJia
            << texts({"admin=changed", "cx=initial", "甲=h"});
        QTest::addRow("two accounts added") << AccountChange::AddJia << AccountChange::AddYi
                                            << texts({"admin=initial", "cx=initial", "甲=h", "乙=h"});
        // Here a stale list would bring cx back to life beside the new account.
        QTest::addRow("an account deleted beside one added")
            << AccountChange::DeleteCx << AccountChange::AddYi << texts({"admin=initial", "乙=h"});
    }

    void accountChangesAtOnceBothSurvive()
    {
        QFETCH(AccountChange, first);
        QFETCH(AccountChange, second);
        QFETCH(QStringList, stored);
        // Both clerks start from the same two stored accounts.
        wait(_first->storage.saveUserAccounts({account("1_1", "admin"), account("1_2", "cx")}));

        // A third connection looks on; each is open before the first transaction starts.
        const qint64 secondProcess = backendPid(_second->database);
        // The onlooker needs a connection of its own, because the first clerk's worker is blocked
        // in its change and the second's is waiting for the lock.
        DatabaseService onlooker(*_environment);
        QVERIFY(backendPid(onlooker) != secondProcess);

        // Flag and gate are shared with the lambda, so they stay alive for the worker even if a
        // failed check makes the test return early.
        auto firstHasRead = std::make_shared<std::atomic<bool>>(false);
        auto gate = std::make_shared<QSemaphore>();
        // Runs inside the first clerk's transaction, after the accounts were read. It reports that
        // point through the flag and then blocks, which keeps the transaction open until the gate
        // is released.
        std::function<bool(QList<UserAccount>&)> heldChange =
            [firstHasRead, gate, change = changeOf(first)](QList<UserAccount>& accounts) {
                firstHasRead->store(true);
                gate->acquire();
                return change(accounts);
            };
        // However the test leaves, the first clerk's worker goes on.
        auto openGate = qScopeGuard([gate] { gate->release(); });
        QCoro::Task<bool> firstTask = _first->storage.changeUserAccounts(std::move(heldChange));
        // The second change must not start earlier, or it might take the lock first and reverse
        // the order that the data row describes.
        QTRY_VERIFY_WITH_TIMEOUT(firstHasRead->load(), corvane::test::kWorkWait);
        QCoro::Task<bool> secondTask = _second->storage.changeUserAccounts(changeOf(second));
        // Waits until the server itself reports the second clerk as blocked. Without this check
        // the second change could simply run after the first had finished, and the test would pass
        // without the two ever meeting.
        QTRY_VERIFY_WITH_TIMEOUT(waitsForALock(onlooker, secondProcess), corvane::test::kWorkWait);
        // From here the gate is opened by hand, so the guard is called off and the semaphore gets
        // one release, for its one acquire.
        openGate.dismiss();
        gate->release();
        QVERIFY(wait(std::move(firstTask)));
        QVERIFY(wait(std::move(secondTask)));

        // Both clerks must read the same list, the one that has the two changes in it.
        QCOMPARE(accountLines(_first->storage), stored);
        QCOMPARE(accountLines(_second->storage), stored);
    }

    // A value one clerk saves is what the other reads next, and neither preferences file
    // gets a copy.
    void valuesAreShared_data()
    {
        // The key picks the pair of storage calls in the test below; a key without a branch of its
        // own there is taken as the hide flag.
        QTest::addColumn<QString>("key");
        QTest::addColumn<Json>("value");
        QTest::addRow("option list") << L("departments") << Json::array({"办公室", "后勤"});
        QTest::addRow("leave types") << L("leave_types") << Json::array({"年假", "补休", "丧假"});
        QTest::addRow("holiday records")
            << L("holiday_records") << corvane::parseJson(L(R"([{"id":"1","type":"休息日"}])"));
        QTest::addRow("workdays") << L("workdays")
                                  << corvane::parseJson(L(R"({"周一":true,"周六":true,"周日":false})"));
        QTest::addRow("hide flag") << L("hide_political_status") << Json(true);
    }

    // Saves through the first clerk and then reads through the second, over another connection, so
    // a value kept just in the first one's memory would not be found.
    void valuesAreShared()
    {
        QFETCH(QString, key);
        QFETCH(Json, value);
        Json read;
        if (key == u"departments") {
            wait(_first->storage.saveOptionList(OptionListKind::Departments, corvane::stringList(value)));
            read = corvane::toJson(wait(_second->storage.getOptionList(OptionListKind::Departments)));
        } else if (key == u"leave_types") {
            wait(_first->storage.saveOptionList(OptionListKind::LeaveTypes, corvane::stringList(value)));
            read = corvane::toJson(wait(_second->storage.getOptionList(OptionListKind::LeaveTypes)));
        } else if (key == u"holiday_records") {
            wait(_first->storage.saveHolidayRecords(value));
            read = wait(_second->storage.getHolidayRecords());
        } else if (key == u"workdays") {
            wait(_first->storage.saveWorkdayMap(value));
            read = wait(_second->storage.getWorkdayMap());
        } else {
            wait(_first->storage.setHidePoliticalStatus(value.get<bool>()));
            read = wait(_second->storage.getHidePoliticalStatus());
        }
        // Compared as dumped text, so a failure prints the two values in a readable form.
        QCOMPARE(corvane::dumpJson(read), corvane::dumpJson(value));
        // The preferences are checked after the save and the read, since either could have left a
        // copy behind.
        QCOMPARE(preferenceKeys(preferencesPath("first.ini")), QStringList{});
        QCOMPARE(preferenceKeys(preferencesPath("second.ini")), QStringList{});
    }

    // A whole run of the program's storage steps: start, built-in accounts, sign-in, an
    // account made, a restore and a clear-all. The preferences keep the desk's current user
    // and its one-time move record, no value and no account.
    void preferencesOfAServerRunHoldNoValues()
    {
        // Supplies the first password for admin and for no other name. It is set before the init()
        // calls and is the password the sign-in below uses.
        _first->storage.useInitialPasswords([](const QString& username) -> std::optional<QString> {
            if (username == u"admin")
                return corvane::test::StorageFixture::adminPassword();
            return std::nullopt;
        });
        // Unlike the other tests, which use the storage as the Clerk opened it, this one goes
        // through the storage's full start, on the same preferences file.
        wait(_first->storage.init(preferencesPath("first.ini")));
        AuthService accounts(_first->storage);
        auto session = std::make_shared<Session>();
        wait(accounts.init(session));
        QVERIFY(wait(accounts.login(session, QStringLiteral("admin"),
                                    corvane::test::StorageFixture::adminPassword())));
        // This value belongs to the desk and is expected in the preferences, which is why its key
        // is taken out before the final comparison.
        wait(_first->storage.setCurrentUser(QStringLiteral("admin")));
        QVERIFY(wait(accounts.createAccount(L("甲"), QStringLiteral("Pass-w0rd!"), 1)));
        // The other clerk sees the account at once.
        QCOMPARE(accountLines(_second->storage).size(), 2);
        // The inner wait finishes the backup before the restore begins, so the data restored is
        // what was stored a moment ago.
        wait(_first->storage.restoreData(wait(_first->storage.backupData())));
        wait(_first->storage.clearAllData());
        // Clear-all leaves one account where there were two, and the second clerk sees that as
        // well.
        QCOMPARE(wait(_second->storage.getUserAccounts()).size(), 1);

        QStringList keys = preferenceKeys(preferencesPath("first.ini"));
        keys.removeAll(QStringLiteral("current_user"));
        // Removing a key that is not there does nothing, so the test allows these two keys without
        // demanding them. What remains must be nothing.
        keys.removeAll(QStringLiteral("leave_records_migrated"));
        QCOMPARE(keys, QStringList{});
    }

    // The server ends the worker's session: the operation at hand fails with the lost
    // connection in the program's words, and the next one connects again and works.
    void lostConnectionFailsOneOperation_data()
    {
        QTest::addColumn<int>("operation");
        QTest::addRow("a read") << 0;
        QTest::addRow("a read of every record") << 1;
        QTest::addRow("a change of the accounts") << 2;
    }

    void lostConnectionFailsOneOperation()
    {
        QFETCH(int, operation);
        StorageService& storage = _first->storage;
        // Asking for the process id also opens the connection, so there is a live session to end.
        const qint64 pid = backendPid(_first->database);
        QVERIFY(pid > 0);
        corvane::ServerConnection other(_server->settings());
        // Without a timeout argument the call returns once the signal is sent, possibly before the
        // process has ended.
        other.exec(QStringLiteral("SELECT pg_terminate_backend($1)"), {pid});
        // Polls until the server no longer lists the process. An operation started sooner might
        // still be answered by the old session, and the expected failure would not come.
        QTRY_COMPARE(other.exec(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE pid = $1"), {pid})
                         .integer(0, 0),
                     qint64(0));

        // Holds the operation of the data row so that it can be run twice: once on the dead
        // connection and once after it.
        auto run = [&storage, operation]() {
            switch (operation) {
            case 0:
                wait(storage.getOptionList(OptionListKind::Departments));
                return;
            case 1:
                wait(storage.getLeaveRecords());
                return;
            default:
                wait(storage.changeUserAccounts(changeOf(AccountChange::AddJia)));
            }
        };
        try {
            run();
            QFAIL("the operation on the lost connection succeeded");
        } catch (const corvane::DatabaseError& error) {
            // The storage calls report the loss as a DatabaseError, and its message has to start
            // with the program's own words.
            QVERIFY2(error.message().startsWith(QStringLiteral("与数据库服务器的连接已断开")),
                     qPrintable(error.message()));
        }
        // The same operation again, with no repair step between. An exception here would fail the
        // test.
        run();
        // A new process id shows that the service opened another session by itself.
        QVERIFY(backendPid(_first->database) != pid);
    }
};

QTEST_GUILESS_MAIN(TestSharedServer)
#include "test_shared_server.moc"
