/*
 * Exercises the account service against a storage of its own: the built-in accounts, initial
 * passwords, sign-in, password rules, creating and deleting accounts, and the reset by security
 * question. Before each test a new fixture and Session are made and the service's init creates
 * "admin" and "cx", which the tests then build on. Calls to the service go through wait(), and
 * their effects are checked by reading the account back with storedAccount() or by looking at the
 * session. Where the place of storage matters, a test branches on onTestServer(), because the
 * accounts are then kept on the server and not in the preferences file.
 */
#include "core/auth_service_probe.h"
#include "core/console.h"
#include "core/console_capture.h"
#include "core/storage_fixture.h"
#include "core/wait.h"
#include "services/auth_service.h"
#include "services/database_service.h"
#include "services/initial_credentials.h"
#include "services/password_hash.h"
#include "services/storage_service.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <memory>

using corvane::test::accounts;
using corvane::test::ConsoleCapture;
using corvane::test::L;
using corvane::test::StorageFixture;
using corvane::test::storedAccount;
using corvane::test::texts;
using corvane::test::wait;
namespace prefs = corvane::prefs;

namespace {

// Hashes the password again with the salt stored in the account, without asking the service, so a
// test sees what was really saved.
bool verifies(const UserAccount& account, const QString& password)
{
    return corvane::hashSecret(password, account.salt) == account.passwordHash;
}

// The sign-in as one comparable value, so a single check covers the user, the administrator flag
// and the type together. Nobody signed in is {nullopt, false, 1}; an empty user name would not
// compare equal to it.
struct SignInState {
    std::optional<QString> user;
    bool admin;
    int type;
    friend bool operator==(const SignInState&, const SignInState&) = default;
};

// Copies the values out of the session, so a state taken before a sign-in can be compared with the
// session afterwards.
SignInState signInState(const Session& session)
{
    return {session.currentUser(), session.isAdmin(), session.accountType()};
}

} // namespace

// Qt Test runs each private slot as a test, except init() and cleanup(), which it calls around
// each of them, and the "_data" slots, which supply the rows for the test of the same name. No
// test may rely on accounts that another one left behind.
class TestAuthService : public QObject {
    Q_OBJECT

    std::unique_ptr<StorageFixture> _fixture;
    SessionHandle _session; // each test's own sign-in state

private slots:
    // Runs before each test and before each row of a data-driven one. It counts on cleanup()
    // having emptied _fixture: the assignment builds the new fixture before it would destroy an
    // old one, so two would otherwise exist at once.
    void init()
    {
        _fixture = std::make_unique<StorageFixture>();
        _session = std::make_shared<Session>();
        wait(accounts().init(_session));
    }
    // Runs after a failed check too, although that check leaves the test early, so the fixture is
    // gone before the next one is built.
    void cleanup() { _fixture.reset(); }

    void hashForm()
    {
        // A fixed expected value, because accounts keep only the salt and the hash: if hashSecret
        // combined or encoded them differently, passwords already stored would no longer verify.
        QCOMPARE(corvane::hashSecret(L("口令abc"), L("盐")),
                 QStringLiteral("ecacca5616beb598efb60b3ea868bab51d48c18bfab8001b2bef7dcfa983acd4"));
        const QString salt = AuthServiceProbe::generateSalt();
        // Base64 turns 3 bytes into 4 characters: 32 bytes are 10 full groups and 2 bytes over, so
        // 11 groups, 44 characters, the last one a single "=".
        QCOMPARE(salt.size(), 44);
        QVERIFY(salt.endsWith(u'='));
        QCOMPARE(QByteArray::fromBase64(salt.toLatin1()).size(), 32);
        QVERIFY(salt != AuthServiceProbe::generateSalt());
        const QString id = AuthServiceProbe::generateId(corvane::Clock());
        QVERIFY(id.contains(u'_'));
        QVERIFY(id.section(u'_', 1).toInt() < 10000);
    }

    // The accounts under test come from init(), which has already run the service's own init. Type
    // 0 is the administrator and type 2 the query account, and both start with firstLogin set.
    void initCreatesTheBuiltInAccounts()
    {
        const auto admin = storedAccount(QStringLiteral("admin"));
        const auto query = storedAccount(QStringLiteral("cx"));
        // Ends the test if either account is absent, so the dereferences below always have a
        // value.
        QVERIFY(admin && query);
        QCOMPARE(admin->accountType, 0);
        QVERIFY(admin->isAdmin);
        QVERIFY(admin->firstLogin);
        QVERIFY(verifies(*admin, StorageFixture::adminPassword()));
        QCOMPARE(query->accountType, 2);
        QVERIFY(!query->isAdmin);
        QVERIFY(query->firstLogin);
        QVERIFY(verifies(*query, StorageFixture::queryPassword()));
        QVERIFY(admin->salt != query->salt);
        QVERIFY(!admin->securityQuestion && !admin->lastLoginTime);

        QVERIFY(!wait(accounts().isLoggedIn(_session)));
        // Nobody is signed in, yet registering leave is allowed: a signed-out session has type 1,
        // the type with which "clerk" may register in canRegisterLeaveByAccountType().
        QVERIFY(wait(accounts().canRegisterLeave(_session)));
        // With a server the current user is the desk's own and never reaches the database.
        QCOMPARE(wait(corvane::test::database().getSystemConfig(QStringLiteral("current_user"))),
                 corvane::test::onTestServer() ? std::nullopt : std::optional<QString>(QStringLiteral("")));
        QVERIFY(!corvane::test::storage().preferences().contains(prefs::currentUser));

        // A second start leaves existing accounts as they are.
        QVERIFY(wait(accounts().changePassword(QStringLiteral("cx"), QStringLiteral("x"))));
        // Must not put the initial password back: "x", set just before, still has to verify, and
        // there are still two accounts.
        wait(accounts().init(_session));
        QVERIFY(verifies(*storedAccount(QStringLiteral("cx")), QStringLiteral("x")));
        QCOMPARE(wait(corvane::test::storage().getUserAccounts()).size(), 2);
    }

    void missingInitialPasswordCreatesNoAccount()
    {
        // Removes the accounts that init() made. With them in place the next init would leave them
        // as they are and never need the initial passwords.
        wait(corvane::test::storage().saveUserAccounts({}));
        _fixture->setInitialPasswords(
            {{QStringLiteral("admin"), QStringLiteral("only-admin-1")}, {QStringLiteral("cx"), QString()}});
        // Has to exist before the init below, whose console lines it collects: they must name the
        // account left out but not show the password of the other.
        ConsoleCapture console;
        wait(accounts().init(_session));
        QVERIFY(storedAccount(QStringLiteral("admin")));
        QVERIFY(!storedAccount(QStringLiteral("cx")));
        QVERIFY(console.contains(QStringLiteral("cx")));
        QVERIFY(!console.contains(QStringLiteral("only-admin-1")));
    }

    void initialPasswordsFile()
    {
        const QString path = _fixture->rootPath(QStringLiteral("corvane-install.json"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(R"({"initialPasswords": {"admin": "Secret-1", "cx": ""}})");
        // Closing writes out what QFile has buffered, so the whole text is on disk before the
        // source reads it.
        file.close();
        const InitialCredentials::Source source = InitialCredentials::fileSource(path);
        QCOMPARE(
            InitialCredentials::hashInitialPassword(source, QStringLiteral("admin"), QStringLiteral("s")),
            std::optional<QString>(corvane::hashSecret(QStringLiteral("Secret-1"), QStringLiteral("s"))));
        // An empty entry counts as no password at all, not as a password whose hash is that of the
        // empty string.
        QCOMPARE(InitialCredentials::hashInitialPassword(source, QStringLiteral("cx"), QStringLiteral("s")),
                 std::nullopt);

        // A broken file names itself, never its content.
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Both closing braces are missing, so this is not valid JSON. The source made above is
        // used again, which means the file has to be read at each request and not once when the
        // source is made.
        file.write(R"({"initialPasswords": {"admin": "Secret-2")");
        file.close();
        ConsoleCapture console;
        QCOMPARE(
            InitialCredentials::hashInitialPassword(source, QStringLiteral("admin"), QStringLiteral("s")),
            std::nullopt);
        QVERIFY(console.contains(path));
        QVERIFY(!console.contains(QStringLiteral("Secret")));

        // A file that does not exist gives no password either, and no exception.
        QCOMPARE(InitialCredentials::hashInitialPassword(
                     InitialCredentials::fileSource(_fixture->rootPath(QStringLiteral("none.json"))),
                     QStringLiteral("admin"), QStringLiteral("s")),
                 std::nullopt);
    }

    // User names match exactly: "CX" and "cx " are refused even with the right password of "cx".
    void login_data()
    {
        QTest::addColumn<QString>("username");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("signedIn");
        QTest::addRow("right password") << "cx" << StorageFixture::queryPassword() << true;
        QTest::addRow("user name in another case") << "CX" << StorageFixture::queryPassword() << false;
        QTest::addRow("user name with a blank") << "cx " << StorageFixture::queryPassword() << false;
        QTest::addRow("wrong password") << "cx"
                                        << "cx-init#2" << false;
        QTest::addRow("unknown user") << "nobody"
                                      << "x" << false;
    }

    void login()
    {
        QFETCH(QString, username);
        QFETCH(QString, password);
        QFETCH(bool, signedIn);
        // Taken before the attempt, because a refused sign-in must leave all three values as they
        // were.
        const SignInState before = signInState(*_session);
        QCOMPARE(wait(accounts().login(_session, username, password)), signedIn);
        if (!signedIn) {
            QVERIFY(signInState(*_session) == before);
            // Looks at "cx" whatever name was tried, so an attempt with "CX" or "cx " must not
            // stamp the account it resembles.
            QVERIFY(!storedAccount(QStringLiteral("cx"))->lastLoginTime);
            return;
        }
        // The extra parentheses are needed: the preprocessor would otherwise split the macro's
        // argument at the commas inside the braces.
        QVERIFY((signInState(*_session) == SignInState{username, false, 2}));
        QVERIFY(storedAccount(QStringLiteral("cx"))->lastLoginTime);
        // Sign-in never writes the stored current user.
        QVERIFY(!corvane::test::storage().preferences().contains(prefs::currentUser));
    }

    void canRegisterLeaveByAccountType()
    {
        QVERIFY(wait(accounts().createAccount(QStringLiteral("clerk"), QStringLiteral("p"), 1)));
        const struct {
            QString user;
            QString password;
            bool canRegister;
        } rows[] = {{QStringLiteral("cx"), StorageFixture::queryPassword(), false},
                    {QStringLiteral("clerk"), QStringLiteral("p"), true},
                    {QStringLiteral("admin"), StorageFixture::adminPassword(), true}};
        // There is no sign-out between the rows, so each sign-in also has to replace the user and
        // type of the one before. Type 2 may not register leave; types 1 and 0 may.
        for (const auto& row : rows) {
            QVERIFY(wait(accounts().login(_session, row.user, row.password)));
            QCOMPARE(wait(accounts().canRegisterLeave(_session)), row.canRegister);
        }
        wait(accounts().logout(_session));
        QVERIFY((signInState(*_session) == SignInState{std::nullopt, false, 1}));
    }

    // The stamp of the last sign-in is part of signing in: if it cannot be stored, the session
    // must stay signed out. The failure shows differently by place, as false from the server and
    // as a PreferencesError from the file.
    void loginWhoseStampCannotBeSavedSignsNobodyIn()
    {
        // Where the accounts are kept refuses the write: the preferences, or the server.
        if (corvane::test::onTestServer()) {
            _fixture->refuseSettingWrites();
            QVERIFY(
                !wait(accounts().login(_session, QStringLiteral("admin"), StorageFixture::adminPassword())));
        } else {
            // The file's refusal reaches the sign-in with its reason, not as a wrong password.
            corvane::test::makeUnwritable(_fixture->movePreferencesToOwnFolder());
            QVERIFY_THROWS_EXCEPTION(
                corvane::PreferencesError,
                wait(accounts().login(_session, QStringLiteral("admin"), StorageFixture::adminPassword())));
        }
        QVERIFY((signInState(*_session) == SignInState{std::nullopt, false, 1}));
        QVERIFY(!wait(accounts().isLoggedIn(_session)));
    }

    // Some rows work as pairs that show where a limit lies. "Tq7#kz2" fails and "Tq7#kz2!" passes,
    // so eight characters are the minimum; "qhgtrnvm" fails and "qhgt7rn2" passes, so letters
    // alone are not enough but two kinds of character are. A weak word also counts inside a longer
    // password, as in "xPASSWORD9".
    void passwordStrength_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("strong");
        QTest::addRow("seven characters") << "Tq7#kz2" << false;
        QTest::addRow("weak entry in capitals") << "xPASSWORD9" << false;
        QTest::addRow("four letters in order") << "xbcde9#q" << false;
        QTest::addRow("four digits descending") << "q#8765zk" << false;
        // The character code of "0" does not follow that of "9", so comparing neighbouring codes
        // alone would find only the three digits 789 here and let the password pass.
        QTest::addRow("0 after 9 counts as a run") << "q#7890zk" << false;
        QTest::addRow("one character four times") << "x1!!!!yz" << false;
        QTest::addRow("eight letters only") << "qhgtrnvm" << false;
        QTest::addRow("keyboard row") << "1#QWERTY" << false;
        QTest::addRow("letters and digits") << "qhgt7rn2" << true;
        QTest::addRow("letters, digits, special") << "Tq7#kz2!" << true;
        // Without the C++ escapes this is qh\gt"rn, exactly eight characters, with no digit:
        // letters and special characters together suffice.
        QTest::addRow("backslash and quote count as special") << "qh\\gt\"rn" << true;
        QTest::addRow("three in a row is allowed") << "aaa1bbb2" << true;
    }

    void passwordStrength()
    {
        QFETCH(QString, password);
        QFETCH(bool, strong);
        QCOMPARE(AuthService::isPasswordStrong(password), strong);
    }

    // The strength rule binds an account only while it is an administrator's and still has
    // firstLogin set. The order of the steps matters: the first accepted password clears the flag,
    // and what was refused before is then allowed.
    void firstLoginAdministratorNeedsAStrongPassword()
    {
        const QString admin = QStringLiteral("admin");
        QVERIFY(wait(accounts().needForcePasswordChange(admin)));
        QVERIFY(!wait(accounts().needForcePasswordChange(QStringLiteral("cx")))); // no administrator
        QVERIFY(!wait(accounts().needForcePasswordChange(QStringLiteral("nobody"))));
        for (const char* weak : {"Tq7#kz2", "xPASSWORD9", "xbcde9#q", "x1!!!!yz", "qhgtrnvm"})
            QVERIFY2(!wait(accounts().changePassword(admin, L(weak))), weak);
        // The refused attempts must not have touched the stored password.
        QVERIFY(verifies(*storedAccount(admin), StorageFixture::adminPassword()));

        // Kept from before the change, which has to draw a new salt and not only a new hash.
        const QString oldSalt = storedAccount(admin)->salt;
        QVERIFY(wait(accounts().changePassword(admin, QStringLiteral("Tq7#kz2!"))));
        QVERIFY(!storedAccount(admin)->firstLogin);
        QVERIFY(storedAccount(admin)->salt != oldSalt);
        QVERIFY(wait(accounts().isSamePassword(admin, QStringLiteral("Tq7#kz2!"))));
        // One character is enough now, because the change above cleared firstLogin.
        QVERIFY(wait(accounts().changePassword(admin, QStringLiteral("a"))));
        QVERIFY(wait(accounts().isSamePassword(admin, QStringLiteral("a"))));
        QVERIFY(!wait(accounts().isSamePassword(QStringLiteral("nobody"), QStringLiteral("a"))));
        QVERIFY(!wait(accounts().changePassword(QStringLiteral("nobody"), QStringLiteral("a"))));
    }

    void markPasswordChanged()
    {
        wait(accounts().markPasswordChanged(QStringLiteral("admin")));
        QVERIFY(!storedAccount(QStringLiteral("admin"))->firstLogin);
        wait(accounts().markPasswordChanged(QStringLiteral("nobody"))); // nothing happens
    }

    void createAccount()
    {
        // A name already taken is refused, and the list keeps its two accounts.
        QVERIFY(!wait(accounts().createAccount(QStringLiteral("cx"), QStringLiteral("p"), 1)));
        QCOMPARE(wait(corvane::test::storage().getUserAccounts()).size(), 2);
        QVERIFY(wait(accounts().createAccount(QStringLiteral("新管理员"), QString(), 0)));
        const auto created = storedAccount(QStringLiteral("新管理员"));
        // isAdmin is not passed in; it follows from account type 0.
        QVERIFY(created->isAdmin);
        QCOMPARE(created->accountType, 0);
        QVERIFY(created->firstLogin);
        QVERIFY(verifies(*created, QString()));
        // The type is stored as given, even one that no other account here uses.
        QVERIFY(wait(accounts().createAccount(QStringLiteral("odd"), QStringLiteral("same"), 7)));
        QVERIFY(wait(accounts().createAccount(QStringLiteral("odd2"), QStringLiteral("same"), 1)));
        QCOMPARE(storedAccount(QStringLiteral("odd"))->accountType, 7);
        // Same password, own salts, different hashes.
        QVERIFY(storedAccount(QStringLiteral("odd"))->passwordHash !=
                storedAccount(QStringLiteral("odd2"))->passwordHash);
        // The two built-in accounts and the three created here.
        QCOMPARE(wait(accounts().getAllAccounts()).size(), 5);
    }

    void deleteAccount()
    {
        // A second administrator does the deleting, so that refusing to delete "admin" cannot be
        // put down to the rule against deleting one's own account.
        QVERIFY(wait(accounts().createAccount(QStringLiteral("boss"), QStringLiteral("p"), 0)));
        QVERIFY(wait(accounts().login(_session, QStringLiteral("boss"), QStringLiteral("p"))));
        QVERIFY(!wait(accounts().deleteAccount(_session, storedAccount(QStringLiteral("admin"))->id)));
        QVERIFY(storedAccount(QStringLiteral("admin")));
        QVERIFY_THROWS_EXCEPTION(corvane::Error, wait(accounts().deleteAccount(
                                                     _session, storedAccount(QStringLiteral("boss"))->id)));
        // The macro above checks only the type of the exception, so the call is made again to read
        // its message. On its own this block would also pass if nothing were thrown; the check
        // before it rules that out.
        try {
            wait(accounts().deleteAccount(_session, storedAccount(QStringLiteral("boss"))->id));
        } catch (const corvane::Error& error) {
            QCOMPARE(error.message(), QStringLiteral("不能删除自己的账户！"));
        }
        // An unknown id counts as success but removes nothing: "admin", "cx" and "boss" are still
        // there.
        QVERIFY(wait(accounts().deleteAccount(_session, QStringLiteral("no-such-id"))));
        QCOMPARE(wait(corvane::test::storage().getUserAccounts()).size(), 3);
        QVERIFY(wait(accounts().deleteAccount(_session, storedAccount(QStringLiteral("cx"))->id)));
        QVERIFY(!storedAccount(QStringLiteral("cx")));
    }

    void securityQuestion()
    {
        const QString cx = QStringLiteral("cx");
        QCOMPARE(wait(accounts().getSecurityQuestion(cx)), std::nullopt);
        QCOMPARE(wait(accounts().getSecurityQuestion(QStringLiteral("nobody"))), std::nullopt);
        // Without a stored question no answer can reset the password.
        QVERIFY(
            !wait(accounts().resetPasswordBySecurityQuestion(cx, QStringLiteral("a"), QStringLiteral("n"))));
        QVERIFY(!wait(accounts().updateSecurityInfo(QStringLiteral("nobody"), QStringLiteral("q"),
                                                    QStringLiteral("a"))));

        QVERIFY(wait(accounts().updateSecurityInfo(cx, QStringLiteral("出生地？"), QStringLiteral("杭州"))));
        const auto stored = storedAccount(cx);
        QCOMPARE(stored->securityQuestion, std::optional<QString>(QStringLiteral("出生地？")));
        // The answer is kept only as a hash, with a salt separate from the password's.
        QCOMPARE(stored->securityAnswerHash,
                 std::optional<QString>(corvane::hashSecret(QStringLiteral("杭州"), *stored->securitySalt)));
        QCOMPARE(wait(accounts().getSecurityQuestion(cx)),
                 std::optional<QString>(QStringLiteral("出生地？")));

        // The answer is not trimmed: one trailing blank makes it wrong.
        QVERIFY(!wait(
            accounts().resetPasswordBySecurityQuestion(cx, QStringLiteral("杭州 "), QStringLiteral("n"))));
        QVERIFY(wait(
            accounts().resetPasswordBySecurityQuestion(cx, QStringLiteral("杭州"), QStringLiteral("n"))));
        // A reset counts as the first password change. The one-letter password passes because "cx"
        // is no administrator.
        QVERIFY(!storedAccount(cx)->firstLogin);
        QVERIFY(wait(accounts().isSamePassword(cx, QStringLiteral("n"))));

        // An administrator on first login needs a strong password here too.
        QVERIFY(wait(accounts().updateSecurityInfo(QStringLiteral("admin"), QString(), QString())));
        // The empty answer is the right one here, as the successful reset below shows, so this
        // refusal is due to the weak password alone.
        QVERIFY(!wait(accounts().resetPasswordBySecurityQuestion(QStringLiteral("admin"), QString(),
                                                                 QStringLiteral("short"))));
        QVERIFY(wait(accounts().resetPasswordBySecurityQuestion(QStringLiteral("admin"), QString(),
                                                                QStringLiteral("Tq7#kz2!"))));
    }

    // Replaces the account list with JSON that breaks off, in the place where it is kept. Reading
    // must then fail with a FormatError and not look like an empty list or a wrong password,
    // whereas updateSecurityInfo() reports the same trouble as false.
    void unreadableAccountList()
    {
        if (corvane::test::onTestServer())
            wait(corvane::test::database().setSystemConfig(QStringLiteral("user_accounts"),
                                                           QStringLiteral("[{")));
        else
            corvane::test::storage().preferences().setText(prefs::userAccounts, QStringLiteral("[{"));
        QVERIFY_THROWS_EXCEPTION(corvane::FormatError,
                                 wait(accounts().login(_session, QStringLiteral("cx"), QStringLiteral("x"))));
        QVERIFY_THROWS_EXCEPTION(corvane::FormatError, wait(accounts().getAllAccounts()));
        QVERIFY(!wait(
            accounts().updateSecurityInfo(QStringLiteral("cx"), QStringLiteral("q"), QStringLiteral("a"))));
    }
};

// Runs the tests under a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestAuthService)
#include "test_auth_service.moc"
