// Clearing all data: every employee, leave record, setting and account, keeping only the
// built-in administrator with its initial password and first-login flag restored.

#include "services/storage_service.h"

#include "core/clock.h"
#include "core/console.h"
#include "services/database_service.h"
#include "services/initial_credentials.h"
#include "services/storage_internal.h"

using corvane::consoleLine;
using corvane::errorText;
using corvane::Json;
namespace prefs = corvane::prefs;

namespace {

const QString kAdmin = QStringLiteral("admin");

// Every step before the account save: a failure here puts the preferences store back as
// it was, so the accounts (whose only home it is) and the lists survive.
// `partialDefaults` is the service's own step that writes the two lists kept with defaults.
QCoro::Task<void> clearStores(QCoro::Task<void> (*partialDefaults)())
{
    corvane::PreferencesStore& store = StorageService::preferences();
    const corvane::PreferencesStore::Snapshot kept = store.snapshot();
    try {
        store.clear();
        // The five lists go to the preferences store only: the database step below empties
        // system_config, and a row written there would win over them on reads.
        co_await partialDefaults();
        store.setTextList(prefs::departments, {});
        store.setTextList(prefs::positions, {});
        store.setTextList(prefs::identities, {});
        try {
            co_await DatabaseService::instance().clearAllData();
        } catch (const std::exception& error) {
            consoleLine(QStringLiteral("数据库清空失败: ") + errorText(error));
            throw;
        }
        consoleLine(QStringLiteral("数据库数据清空成功"));
        co_return;
    } catch (const std::exception&) {
        try {
            store.restore(kept);
        } catch (const std::exception& restoreError) {
            consoleLine(QStringLiteral("恢复偏好设置失败: ") + errorText(restoreError));
        }
        throw;
    }
}

} // namespace

QCoro::Task<void> StorageService::clearAllData()
{
    try {
        const QList<UserAccount> accounts = co_await getUserAccounts();
        QList<UserAccount> kept;
        for (const UserAccount& account : accounts) {
            if (account.username == kAdmin) {
                kept.append(account);
                break;
            }
        }
        if (kept.isEmpty())
            consoleLine(QStringLiteral("未找到管理员账户，将在清空后重新创建"));

        co_await clearStores(&StorageService::_initializePartialDefaultData);

        if (kept.isEmpty()) {
            consoleLine(QStringLiteral("没有保留任何账户，管理员账户将在下次启动程序时重新创建"));
        } else {
            co_await saveUserAccounts(_resetAdminPasswordIfPresent(kept));
        }
        consoleLine(QStringLiteral("所有数据清空成功"));
    } catch (const std::exception& error) {
        consoleLine(QStringLiteral("清空数据过程中出错: ") + errorText(error));
        throw;
    }
}

QCoro::Task<void> StorageService::_initializePartialDefaultData()
{
    corvane::PreferencesStore& store = preferences();
    if (!store.contains(prefs::politicalStatus))
        store.setTextList(prefs::politicalStatus, corvane::storage::defaultPoliticalStatuses());
    if (!store.contains(prefs::leaveTypes))
        store.setTextList(prefs::leaveTypes, normalizeLeaveTypes(corvane::storage::defaultLeaveTypes()));
    co_return;
}

QList<UserAccount> StorageService::_resetAdminPasswordIfPresent(QList<UserAccount> accounts)
{
    for (UserAccount& account : accounts) {
        if (account.username != kAdmin)
            continue;
        try {
            const QString salt = _generateSimpleSalt(account.username);
            const std::optional<QString> hash = _hashPasswordSimple(salt);
            if (!hash)
                throw corvane::Error(QStringLiteral("安装设置中没有管理员账户 admin 的初始密码"));
            Json copy = account.toJson();
            copy["salt"] = corvane::toJson(salt);
            copy["passwordHash"] = corvane::toJson(*hash);
            copy["firstLogin"] = true;
            account = UserAccount::fromJson(copy);
        } catch (const std::exception& error) {
            consoleLine(QStringLiteral("重置管理员密码失败: ") + errorText(error));
        }
        break;
    }
    return accounts;
}

QString StorageService::_generateSimpleSalt(const QString& username)
{
    const qint64 msecs = corvane::Clock::currentMsecsSinceEpoch();
    const QString text = QString::number(msecs) + u'-' + QString::number(msecs % 1000000) + u'-' + username;
    return QString::fromLatin1(text.toUtf8().toBase64());
}

std::optional<QString> StorageService::_hashPasswordSimple(const QString& salt)
{
    return InitialCredentials::hashInitialPassword(kAdmin, salt);
}
