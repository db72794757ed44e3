// Two programs on one preferences file: a change of the accounts starts from the accounts as
// stored when it is made, so what the other program stored meanwhile survives it (an added
// account stays, a deleted one does not come back, a changed password stays changed).
// Within one process every store of a file shares one copy of it, so the other program is a
// child process.

#include "core/storage_fixture.h"
#include "services/auth_service.h"
#include "services/password_hash.h"
#include "services/storage_service.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTest>

#include <algorithm>
#include <memory>

using corvane::test::accounts;
using corvane::test::StorageFixture;
using corvane::test::storedAccount;
using corvane::test::wait;
using namespace Qt::StringLiterals;

namespace {

const QString kNewPassword = QStringLiteral("Neu-Pass-8#");

// One change of the accounts, "VERB NAME": add, delete, password (set to kNewPassword) or
// sign-in (with the fixture's initial password, which stamps the account).
bool act(const QString& action)
{
    const QString verb = action.section(u' ', 0, 0);
    const QString name = action.section(u' ', 1);
    auto session = std::make_shared<Session>();
    if (verb == u"add")
        return wait(accounts().createAccount(name, kNewPassword, 1));
    if (verb == u"delete") {
        const std::optional<UserAccount> account = storedAccount(name);
        return account && wait(accounts().deleteAccount(session, account->id));
    }
    if (verb == u"password")
        return wait(accounts().changePassword(name, kNewPassword));
    if (verb == u"sign-in")
        return wait(accounts().login(session, name,
                                     name == u"admin" ? StorageFixture::adminPassword()
                                                      : StorageFixture::queryPassword()));
    return false;
}

// The other program: its own database and the first one's preferences file.
int otherProgram(const QString& preferencesPath, const QString& action)
{
    StorageFixture fixture;
    corvane::test::storage().closePreferences();
    corvane::test::storage().openPreferences(preferencesPath);
    return act(action) ? 0 : 1;
}

QStringList storedNames()
{
    QStringList names;
    for (const UserAccount& account : wait(corvane::test::storage().getUserAccounts()))
        names.append(account.username);
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

class TestAccountWrites : public QObject {
    Q_OBJECT

private slots:
    void otherProgramsChangeSurvives_data()
    {
        QTest::addColumn<QString>("other");
        QTest::addColumn<QString>("ours");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("newPasswords");
        QTest::addRow("added, then a password changed")
            << u"add clerk"_s << u"password cx"_s << QStringList{u"admin"_s, u"clerk"_s, u"cx"_s}
            << QStringList{u"clerk"_s, u"cx"_s};
        QTest::addRow("added, then another added")
            << u"add clerk"_s << u"add boss"_s << QStringList{u"admin"_s, u"boss"_s, u"clerk"_s, u"cx"_s}
            << QStringList{u"boss"_s, u"clerk"_s};
        QTest::addRow("added, then one deleted")
            << u"add clerk"_s << u"delete cx"_s << QStringList{u"admin"_s, u"clerk"_s}
            << QStringList{u"clerk"_s};
        QTest::addRow("deleted, then a password changed")
            << u"delete cx"_s << u"password admin"_s << QStringList{u"admin"_s} << QStringList{u"admin"_s};
        QTest::addRow("password changed, then a sign-in stamped")
            << u"password cx"_s << u"sign-in admin"_s << QStringList{u"admin"_s, u"cx"_s}
            << QStringList{u"cx"_s};
    }
    void otherProgramsChangeSurvives()
    {
        QFETCH(QString, other);
        QFETCH(QString, ours);
        QFETCH(QStringList, names);
        QFETCH(QStringList, newPasswords);
        StorageFixture fixture;
        auto session = std::make_shared<Session>();
        wait(accounts().init(session));
        // Signed in: this program has read and written the accounts before the other starts.
        QVERIFY(act(u"sign-in admin"_s));

        QProcess second;
        second.start(QCoreApplication::applicationFilePath(),
                     {QStringLiteral("--other"), fixture.preferencesPath(), other});
        QVERIFY(second.waitForFinished(60000));
        QCOMPARE(second.exitCode(), 0);

        QVERIFY(act(ours));
        // What the file holds, as the next start reads it.
        fixture.reopenPreferences();
        QCOMPARE(storedNames(), names);
        for (const QString& name : names) {
            const UserAccount account = *storedAccount(name);
            QCOMPARE(corvane::hashSecret(kNewPassword, account.salt) == account.passwordHash,
                     newPasswords.contains(name));
        }
    }
};

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    if (argc == 4 && QByteArray(argv[1]) == "--other")
        return otherProgram(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    TestAccountWrites test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_account_writes.moc"
