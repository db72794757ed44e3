/*
 * Sets up and takes down the storage side of a test: the base Fixture comes first, then the
 * preferences store and the source of initial passwords, both reached through storage(). The
 * constructor does not run the storage's init; a test that needs it calls startStorage. The folder
 * helpers swap a directory for a file and back, to provoke failing writes.
 */
#include "storage_fixture.h"

#include "services/auth_service.h"
#include "services/initial_credentials.h"
#include "services/storage_service.h"
#include "wait.h"

#include <QDir>
#include <QFile>

#include <stdexcept>

namespace corvane::test {

namespace {

void signOut() {}

} // namespace

std::optional<UserAccount> storedAccount(const QString& username)
{
    for (const UserAccount& candidate : wait(storage().getUserAccounts())) {
        if (candidate.username == username)
            return candidate;
    }
    return std::nullopt;
}

QStringList defaultPoliticalStatuses()
{
    return texts({"中共党员", "群众", "共青团员", "民主党派"});
}

QStringList defaultLeaveTypes()
{
    return texts(
        {"年假", "事假", "病假", "婚假", "产假", "陪产假", "育儿假", "护理假", "探亲假", "补休", "丧假"});
}

void makeUnwritable(const QString& folder)
{
    QFile blocker(folder);
    // The directory must go before the open, which creates a file at the same path; the short
    // circuit keeps that order. Creating anything below the path then fails, even for root.
    if (!QDir(folder).removeRecursively() || !blocker.open(QIODevice::WriteOnly))
        throw std::runtime_error("makeUnwritable: cannot replace the folder");
}

void makeWritable(const QString& folder)
{
    // Brings back the folder but not its earlier contents. A path that is still a directory makes
    // the removal fail and throws.
    if (!QFile::remove(folder) || !QDir().mkpath(folder))
        throw std::runtime_error("makeWritable: cannot restore the folder");
}

StorageFixture::StorageFixture()
{
    storage().openPreferences(preferencesPath());
    setInitialPasswords(
        {{QStringLiteral("admin"), adminPassword()}, {QStringLiteral("cx"), queryPassword()}});
    signOut();
}

StorageFixture::~StorageFixture()
{
    // This body runs before the base Fixture is destroyed, so the store is closed first.
    storage().closePreferences();
    storage().useInitialPasswords({});
    signOut();
}

void StorageFixture::setInitialPasswords(const QMap<QString, QString>& passwords)
{
    // The map is captured by value because the storage keeps the function after the caller's map
    // may be gone. An account listed with an empty password yields that empty text, not nullopt.
    storage().useInitialPasswords([passwords](const QString& username) -> std::optional<QString> {
        if (!passwords.contains(username))
            return std::nullopt;
        return passwords.value(username);
    });
}

void StorageFixture::startStorage()
{
    corvane::test::waitFor(storage().init(preferencesPath()));
}

void StorageFixture::reopenPreferences()
{
    storage().closePreferences();
    storage().openPreferences(preferencesPath());
}

} // namespace corvane::test

namespace corvane::test {

QStringList StorageFixture::configKeys() const
{
    QStringList keys;
    for (const auto& row : select(QStringLiteral("SELECT key FROM system_config ORDER BY key")))
        keys.append(row.textOr(QStringLiteral("key"), QString()));
    return keys;
}

void StorageFixture::refuseSettingWrites(const QString& key) const
{
    // With key "theme" the condition reads NEW.key = 'theme'; an empty key passes an empty
    // condition.
    refuse(QStringLiteral("INSERT"), QStringLiteral("system_config"),
           key.isEmpty() ? QString() : QStringLiteral("NEW.key = '%1'").arg(key));
}

QString StorageFixture::movePreferencesToOwnFolder()
{
    const QString folder = rootPath(QStringLiteral("prefs"));
    QDir().mkpath(folder);
    // Taken before the switch, since preferences() is the new store afterwards.
    const auto snapshot = storage().preferences().snapshot();
    storage().openPreferences(QDir(folder).filePath(QStringLiteral("p.ini")));
    storage().preferences().restore(snapshot);
    return folder;
}

} // namespace corvane::test
