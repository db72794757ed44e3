/*
 * Checks how the database section of an installation file is turned into storage settings, and how
 * the server password is read from the file those settings point to. Tests start from one complete
 * section, change a single thing in it and compare either the resulting settings or the exact
 * refusal message. Both entry points are exercised: one takes parsed JSON plus the folder for
 * relative paths, the other takes the path of the installation file. The tests share one temporary
 * folder, whose password file is written afresh before each run, so a row may change its content
 * or permissions freely.
 */
#include "core/json.h"
#include "services/installation_settings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using corvane::InstallationError;
using corvane::ServerSettings;
using corvane::StorageKind;
using corvane::StorageSettings;

namespace {

// Replaces the file at the path and leaves it with exactly the given permissions. The checks
// inside record a failure against the test that is running.
void writeFile(const QString& path, const QByteArray& bytes, QFileDevice::Permissions permissions)
{
    // An earlier row may have left the file without owner write permission, which would make the
    // open below fail, so the old file is deleted rather than overwritten.
    QFile::remove(path);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
    file.close();
    // Permissions come last because some rows leave out owner write, and the content has to be in
    // place by then.
    QVERIFY(file.setPermissions(permissions));
}

// Mode 0600 on Unix: the widest permissions that the password file tests expect to be accepted.
constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

} // namespace

// Qt Test runs the slots on one object, so the folder outlives a single test and files written by
// one test are still there for the next. A test that needs a file to be absent must pick a name
// that no other test writes.
class TestInstallationSettings : public QObject {
    Q_OBJECT

    QTemporaryDir _dir;

    // Builds the path without looking at the disk, so it also serves for files that are meant to
    // be missing.
    QString path(const QString& name) const { return _dir.filePath(name); }

    // A whole server section, valid, over the password file "secret" in the folder.
    static corvane::Json serverSection()
    {
        // Parsed anew on each call, so callers can erase or overwrite keys in their own copy. The
        // port is 6543 rather than the default 5432, which makes a port that was read
        // distinguishable from one that was filled in.
        return corvane::parseJson(QByteArrayLiteral(
            R"({"kind": "postgresql", "host": "db.example", "port": 6543, "name": "corvane",)"
            R"( "user": "clerk", "passwordFile": "secret", "requireTls": true})"));
    }

private slots:
    // Qt Test calls this before each test function and, for data-driven ones, before each row,
    // which undoes what the previous row did to the password file.
    void init()
    {
        QVERIFY(_dir.isValid());
        // The line end is deliberate: reading the password back must give the text without it.
        writeFile(path(QStringLiteral("secret")), "Pa55-word\n", kOwnerOnly);
    }

    void readsServerSection()
    {
        corvane::Json installation;
        // A neighbouring key at the top level must not disturb the reading of the database
        // section.
        installation["initialPasswords"] = corvane::Json::object();
        installation["database"] = serverSection();
        const StorageSettings settings = corvane::storageSettings(installation, _dir.path());
        QCOMPARE(settings.kind, StorageKind::Server);
        // The section says just "secret", while the expected path lies in the folder passed as
        // second argument: relative password paths are resolved against that folder.
        const ServerSettings expected{QStringLiteral("db.example"),   6543,
                                      QStringLiteral("corvane"),      QStringLiteral("clerk"),
                                      path(QStringLiteral("secret")), true};
        QCOMPARE(settings.server, expected);
        QCOMPARE(corvane::readServerPassword(settings.server), QByteArrayLiteral("Pa55-word"));

        // The usual port when none is given; an absolute password path kept as it is.
        installation["database"].erase("port");
        installation["database"]["passwordFile"] = path(QStringLiteral("secret")).toStdString();
        // The base folder does not exist here, so the call can succeed only if the absolute
        // password path is not joined to it.
        const StorageSettings defaults = corvane::storageSettings(installation, QStringLiteral("/elsewhere"));
        QCOMPARE(defaults.server.port, 5432);
        QCOMPARE(defaults.server.passwordFile, path(QStringLiteral("secret")));
    }

    // Four file contents that must give the same result as default-constructed settings: a missing
    // section, a null one, an explicit "sqlite", and a file with an unrelated former key.
    void withoutServer_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addRow("no section") << QByteArrayLiteral(R"({"initialPasswords": {"admin": "x"}})");
        QTest::addRow("null section") << QByteArrayLiteral(R"({"database": null})");
        QTest::addRow("sqlite named") << QByteArrayLiteral(R"({"database": {"kind": "sqlite"}})");
        // The heap setting of earlier installations: the allocator has it built in now.
        QTest::addRow("former heap setting")
            << QByteArrayLiteral(R"({"largeHeapPages": true, "initialPasswords": {"admin": "x"}})");
    }
    void withoutServer()
    {
        QFETCH(QByteArray, file);
        // Goes through a real file because this test covers the entry point that opens and parses
        // the installation file itself.
        writeFile(path(QStringLiteral("corvane-install.json")), file, kOwnerOnly);
        QCOMPARE(corvane::readStorageSettings(path(QStringLiteral("corvane-install.json"))),
                 StorageSettings{});
    }

    void noFileIsSqlite()
    {
        // A missing installation file yields the defaults instead of an error. The name differs
        // from the one other tests write, since those files stay in the shared folder.
        QCOMPARE(corvane::readStorageSettings(path(QStringLiteral("none.json"))), StorageSettings{});
    }

    // Each row changes one key of the otherwise valid section, so the expected message can be
    // caused by that key alone.
    void refusals_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QByteArray>("value"); // JSON; empty removes the key
        QTest::addColumn<QString>("message");
        // Common start of the messages about the section. The two password file rows at the end
        // use their own wording, followed by the path.
        const QString prefix = QStringLiteral("安装设置文件的数据库设置");
        QTest::addRow("kind missing") << "kind" << QByteArray() << prefix + QStringLiteral("缺少 \"kind\"");
        QTest::addRow("kind unknown")
            << "kind" << QByteArray(R"("mysql")")
            << prefix + QStringLiteral(" \"kind\" 只能是 \"postgresql\" 或 \"sqlite\"");
        QTest::addRow("host missing") << "host" << QByteArray() << prefix + QStringLiteral("缺少 \"host\"");
        // Null is reported as a missing key, not as a value of the wrong type.
        QTest::addRow("host null") << "host" << QByteArray("null")
                                   << prefix + QStringLiteral("缺少 \"host\"");
        // Two blanks are refused like an empty text, so the check has to look past whitespace.
        QTest::addRow("host blank") << "host" << QByteArray(R"("  ")")
                                    << prefix + QStringLiteral(" \"host\" 不能为空");
        QTest::addRow("host a number")
            << "host" << QByteArray("10") << prefix + QStringLiteral(" \"host\" 必须是文本");
        QTest::addRow("name missing") << "name" << QByteArray() << prefix + QStringLiteral("缺少 \"name\"");
        QTest::addRow("user missing") << "user" << QByteArray() << prefix + QStringLiteral("缺少 \"user\"");
        QTest::addRow("password file missing")
            << "passwordFile" << QByteArray() << prefix + QStringLiteral("缺少 \"passwordFile\"");
        QTest::addRow("requireTls missing")
            << "requireTls" << QByteArray() << prefix + QStringLiteral("缺少 \"requireTls\"");
        QTest::addRow("requireTls a text") << "requireTls" << QByteArray(R"("yes")")
                                           << prefix + QStringLiteral(" \"requireTls\" 必须是 true 或 false");
        QTest::addRow("port a text") << "port" << QByteArray(R"("5432")")
                                     << prefix + QStringLiteral(" \"port\" 必须是整数");
        // A fraction is refused, not cut down to 5432.
        QTest::addRow("port with a fraction")
            << "port" << QByteArray("5432.5") << prefix + QStringLiteral(" \"port\" 必须是整数");
        // This row and the next two sit just outside the range 1 to 65535 or below zero: 0, 65536
        // and -1.
        QTest::addRow("port zero") << "port" << QByteArray("0")
                                   << prefix + QStringLiteral(" \"port\" 必须在 1 到 65535 之间");
        QTest::addRow("port above range")
            << "port" << QByteArray("65536") << prefix + QStringLiteral(" \"port\" 必须在 1 到 65535 之间");
        QTest::addRow("port negative")
            << "port" << QByteArray("-1") << prefix + QStringLiteral(" \"port\" 必须在 1 到 65535 之间");
        // The correctly spelt key is still present here, so the refusal comes from the unknown key
        // and not from a missing one.
        QTest::addRow("misspelt key") << "passwrodFile" << QByteArray(R"("secret")")
                                      << prefix + QStringLiteral("含有未知的键 \"passwrodFile\"");
        // The password file is checked while the settings are being built, before anyone asks for
        // the password. The message shows the resolved path, not the text from the section.
        QTest::addRow("password file absent")
            << "passwordFile" << QByteArray(R"("absent")")
            << QStringLiteral("数据库密码文件不存在: ") + path(QStringLiteral("absent"));
        // "." resolves to the folder itself, and the message gives it without a trailing "/.", so
        // the joined path is normalised.
        QTest::addRow("password file a folder")
            << "passwordFile" << QByteArray(R"(".")")
            << QStringLiteral("数据库密码文件不是普通文件: ") + _dir.path();
    }
    void refusals()
    {
        QFETCH(QString, key);
        QFETCH(QByteArray, value);
        QFETCH(QString, message);
        corvane::Json installation;
        installation["database"] = serverSection();
        // Empty bytes cannot be a JSON value, which frees them to mean "remove this key".
        // Otherwise the bytes are parsed, so a row can supply a number, null or text.
        if (value.isEmpty())
            installation["database"].erase(key.toStdString());
        else
            installation["database"][key.toStdString()] = corvane::parseJson(value);
        try {
            corvane::storageSettings(installation, _dir.path());
            QFAIL("the section was accepted");
        } catch (const InstallationError& error) {
            QCOMPARE(error.message(), message);
        }
    }

    void sectionOfAnotherKind()
    {
        // A text where an object is expected is refused, even though the text is a valid kind.
        const corvane::Json installation =
            corvane::parseJson(QByteArrayLiteral(R"({"database": "postgresql"})"));
        QVERIFY_THROWS_EXCEPTION(InstallationError, corvane::storageSettings(installation, _dir.path()));
        // Server keys next to kind "sqlite" are refused rather than ignored.
        const corvane::Json sqlite =
            corvane::parseJson(QByteArrayLiteral(R"({"database": {"kind": "sqlite", "host": "x"}})"));
        QVERIFY_THROWS_EXCEPTION(InstallationError, corvane::storageSettings(sqlite, _dir.path()));
    }

    void passwordFilePermissions_data()
    {
        // Flags travel as a plain int in the table and are converted back when the file is
        // written.
        QTest::addColumn<int>("permissions");
        QTest::addColumn<QString>("refusal"); // empty: accepted
        const QString readable = QStringLiteral("数据库密码文件可被其他用户读取，请设为只有其所有者可读: ");
        const QString writable = QStringLiteral("数据库密码文件可被其他用户写入，请设为只有其所有者可写: ");
        QTest::addRow("owner only") << int(kOwnerOnly) << QString();
        QTest::addRow("owner read only") << int(QFileDevice::ReadOwner) << QString();
        QTest::addRow("group may read") << int(kOwnerOnly | QFileDevice::ReadGroup) << readable;
        QTest::addRow("others may read") << int(kOwnerOnly | QFileDevice::ReadOther) << readable;
        QTest::addRow("everyone may read")
            << int(kOwnerOnly | QFileDevice::ReadGroup | QFileDevice::ReadOther) << readable;
        QTest::addRow("group may write") << int(kOwnerOnly | QFileDevice::WriteGroup) << writable;
        // Owner write is absent while others may write, so the check must look at the foreign bits
        // and not just compare with the owner's.
        QTest::addRow("others may write")
            << int(QFileDevice::ReadOwner | QFileDevice::WriteOther) << writable;
        // With both problems present the read refusal is expected, which fixes the order of the
        // two checks.
        QTest::addRow("others may read and write")
            << int(kOwnerOnly | QFileDevice::ReadOther | QFileDevice::WriteOther) << readable;
    }
    void passwordFilePermissions()
    {
        QFETCH(int, permissions);
        QFETCH(QString, refusal);
        const QString secret = path(QStringLiteral("secret"));
        writeFile(secret, "Pa55-word", QFileDevice::Permissions(permissions));
        corvane::Json installation;
        installation["database"] = serverSection();
        // An empty refusal marks an accepted row; both branches below check it, so a wrong outcome
        // fails either way.
        const bool accepted = refusal.isEmpty();
        try {
            const StorageSettings settings = corvane::storageSettings(installation, _dir.path());
            QVERIFY(accepted);
            QCOMPARE(corvane::readServerPassword(settings.server), QByteArrayLiteral("Pa55-word"));
        } catch (const InstallationError& error) {
            QVERIFY(!accepted);
            QCOMPARE(error.message(), refusal + secret);
        }
        // A file opened up after start is refused when the password is read.
        if (accepted) {
            // Only the path is filled in, because reading the password needs nothing else. The
            // content is unchanged and just the permissions are widened, so the refusal shows that
            // they are checked again at read time.
            ServerSettings server;
            server.passwordFile = secret;
            QVERIFY(QFile::setPermissions(secret, kOwnerOnly | QFileDevice::ReadOther));
            try {
                corvane::readServerPassword(server);
                QFAIL("a readable password file was read");
            } catch (const InstallationError& error) {
                QCOMPARE(error.message(),
                         QStringLiteral("数据库密码文件可被其他用户读取，请设为只有其所有者可读: ") + secret);
            }
        }
    }

    void passwordText_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QByteArray>("password"); // empty: refused
        QTest::addRow("line end dropped") << QByteArray("s3cret\n") << QByteArray("s3cret");
        QTest::addRow("CR LF dropped") << QByteArray("s3cret\r\n") << QByteArray("s3cret");
        // One line end is removed and nothing more: " a b \n" gives " a b ", with the outer blanks
        // intact.
        QTest::addRow("inner blanks kept") << QByteArray(" a b \n") << QByteArray(" a b ");
        QTest::addRow("empty") << QByteArray() << QByteArray();
        QTest::addRow("only a line end") << QByteArray("\n") << QByteArray();
        // The explicit length 5 matters: without it the array would end at the NUL and hold just
        // "ab", an acceptable password.
        QTest::addRow("NUL inside") << QByteArray("ab\0cd", 5) << QByteArray();
    }
    void passwordText()
    {
        QFETCH(QByteArray, content);
        QFETCH(QByteArray, password);
        ServerSettings server;
        server.passwordFile = path(QStringLiteral("secret"));
        writeFile(server.passwordFile, content, kOwnerOnly);
        if (!password.isEmpty()) {
            QCOMPARE(corvane::readServerPassword(server), password);
            return;
        }
        try {
            corvane::readServerPassword(server);
            QFAIL("the password was accepted");
        } catch (const InstallationError& error) {
            // Empty and NUL-bearing passwords share this branch, so only the path at the end of
            // the message is compared.
            QVERIFY(error.message().endsWith(server.passwordFile));
        }
    }

    void brokenFileNamesItselfOnly()
    {
        const QString file = path(QStringLiteral("corvane-install.json"));
        // Both closing braces are left out, so parsing fails after the host text has been seen.
        // The exact comparison below then proves that none of the content leaks into the message.
        writeFile(file, R"({"database": {"kind": "postgresql", "host": "Secret-1")", kOwnerOnly);
        try {
            corvane::readStorageSettings(file);
            QFAIL("a broken file was read");
        } catch (const InstallationError& error) {
            QCOMPARE(error.message(), QStringLiteral("安装设置文件不是有效的 JSON: ") + file);
        }
        // Valid JSON whose top level is an array is refused as well.
        writeFile(file, "[1]", kOwnerOnly);
        QVERIFY_THROWS_EXCEPTION(InstallationError, corvane::readStorageSettings(file));
    }
};

// Provides main() with a core application and no GUI. The class is declared in a .cpp file, so the
// moc output has to be included after it.
QTEST_GUILESS_MAIN(TestInstallationSettings)
#include "test_installation_settings.moc"
