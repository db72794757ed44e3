// Clearing all data: every employee, leave record, setting and account, keeping only the
// built-in administrator with its initial password and first-login flag restored. The
// database and the preferences file change together (storage_pending.cpp); with a server
// the values and the administrator are rows of the clearing transaction itself.

#include "services/storage_service.h"

#include "core/console.h"
#include "models/leave_types.h"
#include "services/config_keys.h"
#include "services/database_service.h"
#include "services/initial_credentials.h"
#include "services/storage_internal.h"

#include <QSqlDatabase>

#include <memory>
#include <vector>

using corvane::consoleLine;
using corvane::errorText;
using corvane::Json;
namespace prefs = corvane::prefs;

namespace {

const QString kAdmin = QStringLiteral("admin");

// The built-in administrator among the accounts, alone; empty when there is none.
QList<UserAccount> administratorOnly(const QList<UserAccount>& accounts)
{
    for (const UserAccount& account : accounts) {
        if (account.username == kAdmin)
            return {account};
    }
    return {};
}

// The database step of clearing, with its lines.
QCoro::Task<void> clearDatabase(DatabaseService& database, DatabaseService::ClearRows rows)
{
    try {
        co_await database.clearAllData(std::move(rows));
    } catch (const std::exception& error) {
        consoleLine(QStringLiteral("数据库清空失败: ") + errorText(error));
        throw;
    }
    consoleLine(QStringLiteral("数据库数据清空成功"));
    database.writeStep("clear committed");
}

} // namespace

QCoro::Task<void> StorageService::clearAllData()
{
    try {
        if (!corvane::storage::mirrorsValues(*_database)) {
            co_await _clearSharedData();
            consoleLine(QStringLiteral("所有数据清空成功"));
            co_return;
        }
        const QList<UserAccount> kept = administratorOnly(co_await getUserAccounts());
        if (kept.isEmpty())
            consoleLine(QStringLiteral("未找到管理员账户，将在清空后重新创建"));

        // What the preferences store holds afterwards, and nothing else: the two lists
        // kept with their defaults, the three lists empty (the database step empties
        // system_config, and a row there would win over them on reads), the administrator.
        std::optional<corvane::storage::SettingWrite> accountWrite;
        if (!kept.isEmpty())
            accountWrite = corvane::storage::accountsWrite(
                _resetAdminPasswordIfPresent(kept, initialPasswords(), clock()), true);
        corvane::PreferencesStore& store = preferences();
        const corvane::PreferencesStore::Changes changes = store.record([&](corvane::PreferencesStore& into) {
            for (const auto& [key, list] : _listsAfterClearing())
                into.setTextList(*key, list);
            if (accountWrite)
                accountWrite->writePreferences(into);
        });
        corvane::PreferencesStore::Staged staged =
            corvane::storage::stagePendingPreferences(*_database, store, changes, true);
        const QString pending = corvane::storage::pendingPreferencesText(changes, true);
        DatabaseService::ClearRows rows = [pending](const QSqlDatabase&) {
            return std::vector<std::pair<QString, QString>>{{corvane::config::pendingPreferences, pending}};
        };
        co_await clearDatabase(*_database, std::move(rows));
        co_await corvane::storage::finishPendingPreferences(*_database, store, pending, std::move(staged));

        if (kept.isEmpty())
            consoleLine(QStringLiteral("没有保留任何账户，管理员账户将在下次启动程序时重新创建"));
        consoleLine(QStringLiteral("所有数据清空成功"));
    } catch (const std::exception& error) {
        consoleLine(QStringLiteral("清空数据过程中出错: ") + errorText(error));
        throw;
    }
}

QCoro::Task<void> StorageService::_clearSharedData()
{
    // The administrator is read inside the clearing transaction, after every other clerk's
    // writes: a password another clerk changed a moment ago is the one reset, not an older list.
    auto keptAdministrator = std::make_shared<bool>(false);
    DatabaseService::ClearRows rows = [keptAdministrator, passwords = initialPasswords(),
                                       clock = this->clock()](const QSqlDatabase& db) {
        std::vector<std::pair<QString, QString>> result;
        for (const auto& [key, list] : _listsAfterClearing())
            result.emplace_back(corvane::config::keyOf(*key), corvane::dumpJson(corvane::toJson(list)));
        const QList<UserAccount> kept = administratorOnly(corvane::storage::storedAccounts(db, clock));
        *keptAdministrator = !kept.isEmpty();
        if (kept.isEmpty())
            consoleLine(QStringLiteral("未找到管理员账户，将在清空后重新创建"));
        if (!kept.isEmpty())
            result.emplace_back(
                corvane::config::keyOf(prefs::userAccounts),
                corvane::storage::encodeAccounts(_resetAdminPasswordIfPresent(kept, passwords, clock)));
        return result;
    };
    co_await clearDatabase(*_database, std::move(rows));
    if (!*keptAdministrator)
        consoleLine(QStringLiteral("没有保留任何账户，管理员账户将在下次启动程序时重新创建"));
}

std::vector<std::pair<const corvane::PreferenceKey*, QStringList>> StorageService::_listsAfterClearing()
{
    // Two lists keep their defaults, three are emptied (a stored row would otherwise win
    // over the preferences' lists on reads).
    return {{&prefs::politicalStatus, corvane::storage::defaultPoliticalStatuses()},
            {&prefs::leaveTypes, normalizeLeaveTypes(leave_types::defaultLeaveTypes())},
            {&prefs::departments, {}},
            {&prefs::positions, {}},
            {&prefs::identities, {}}};
}

QList<UserAccount> StorageService::_resetAdminPasswordIfPresent(QList<UserAccount> accounts,
                                                                const InitialCredentials::Source& passwords,
                                                                const corvane::Clock& clock)
{
    for (UserAccount& account : accounts) {
        if (account.username != kAdmin)
            continue;
        try {
            const QString salt = _generateSimpleSalt(account.username, clock);
            const std::optional<QString> hash = _hashPasswordSimple(passwords, salt);
            if (!hash)
                throw corvane::Error(QStringLiteral("安装设置中没有管理员账户 admin 的初始密码"));
            Json copy = account.toJson();
            copy["salt"] = corvane::toJson(salt);
            copy["passwordHash"] = corvane::toJson(*hash);
            copy["firstLogin"] = true;
            account = UserAccount::fromJson(copy, clock);
        } catch (const std::exception& error) {
            consoleLine(QStringLiteral("重置管理员密码失败: ") + errorText(error));
        }
        break;
    }
    return accounts;
}

QString StorageService::_generateSimpleSalt(const QString& username, const corvane::Clock& clock)
{
    const qint64 msecs = clock.currentMsecsSinceEpoch();
    const QString text = QString::number(msecs) + u'-' + QString::number(msecs % 1000000) + u'-' + username;
    return QString::fromLatin1(text.toUtf8().toBase64());
}

std::optional<QString> StorageService::_hashPasswordSimple(const InitialCredentials::Source& passwords,
                                                           const QString& salt)
{
    return InitialCredentials::hashInitialPassword(passwords, kAdmin, salt);
}

InitialCredentials::Source StorageService::initialPasswords() const
{
    return _initialPasswords ? _initialPasswords
                             : InitialCredentials::fileSource(InitialCredentials::defaultFilePath());
}

void StorageService::useInitialPasswords(InitialCredentials::Source source)
{
    _initialPasswords = std::move(source);
}
