/*
 * Holds the account table's sorting, its display texts and colours, and the input checks of the
 * two dialogs, as functions that keep no changing state. sortAccounts() takes its order from
 * compareBy(), the two time texts share one format, and each check returns the message to show, or
 * nothing when the input may go on.
 */
#include "widgets/system_management/account_rules.h"

#include "core/text.h"

#include <QDateTime>

#include <algorithm>

namespace system_management {

namespace {

const corvane::Moment& neverSignedIn()
{
    static const corvane::Moment epochDay(QDateTime(QDate(1970, 1, 1), QTime(0, 0)));
    return epochDay;
}

// Returns -1, 0 or 1. In the type column false sorts before true, so administrators come last when
// ascending, and accounts with the same flag tie whatever their type.
int compareBy(const UserAccount& a, const UserAccount& b, int column)
{
    auto order = [](const auto& x, const auto& y) { return x < y ? -1 : (y < x ? 1 : 0); };
    switch (column) {
    case AccountTypeColumn:
        return order(int(a.isAdmin), int(b.isAdmin));
    case CreateTimeColumn:
        return order(a.createTime, b.createTime);
    case LastLoginColumn:
        return order(a.lastLoginTime.value_or(neverSignedIn()), b.lastLoginTime.value_or(neverSignedIn()));
    default:
        return order(a.username, b.username);
    }
}

QString minutesText(const corvane::Moment& moment)
{
    return moment.dateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

} // namespace

void sortAccounts(QList<UserAccount>& accounts, int columnIndex, bool ascending)
{
    // Ties keep their earlier order in both directions, because descending tests for a positive
    // result instead of reversing the list. With bob and dave ordinary and carol an administrator,
    // the type column gives bob, dave, carol ascending and carol, bob, dave descending.
    std::stable_sort(accounts.begin(), accounts.end(),
                     [columnIndex, ascending](const UserAccount& a, const UserAccount& b) {
                         const int order = compareBy(a, b, columnIndex);
                         return ascending ? order < 0 : order > 0;
                     });
}

QString accountTypeText(int accountType)
{
    switch (accountType) {
    case 0:
        return QStringLiteral("管理员");
    case 1:
        return QStringLiteral("普通账户");
    case 2:
        return QStringLiteral("查询账户");
    default:
        return QStringLiteral("未知类型");
    }
}

quint32 accountTypeColour(int accountType)
{
    switch (accountType) {
    case 0:
        return 0xFFFF7D00;
    case 1:
        return 0xFF165DFF;
    // Covers type 2 and unknown types alike. The leading FF is the alpha that QColor::fromRgba()
    // reads.
    default:
        return 0xFF00B42A;
    }
}

QString createTimeText(const UserAccount& account)
{
    return minutesText(account.createTime);
}

QString lastLoginText(const UserAccount& account)
{
    return account.lastLoginTime ? minutesText(*account.lastLoginTime) : QStringLiteral("从未登录");
}

bool canDeleteAccount(const UserAccount& account, bool signedInIsAdmin)
{
    return signedInIsAdmin && account.username != QLatin1String("admin");
}

std::optional<QString> checkNewAccount(const QString& username, const QString& password,
                                       const QString& confirmation)
{
    if (corvane::trimText(username).isEmpty() || password.isEmpty())
        return QStringLiteral("请填写完整信息");
    if (password != confirmation)
        return QStringLiteral("两次输入的密码不一致");
    return std::nullopt;
}

std::optional<QString> checkNewPassword(const QString& password, const QString& confirmation)
{
    if (password.isEmpty())
        return QStringLiteral("请输入新密码");
    if (password != confirmation)
        return QStringLiteral("两次输入的密码不一致");
    return std::nullopt;
}

std::optional<QString> checkSecurityPair(const QString& question, const QString& answer)
{
    // Unequal emptiness means exactly one is filled: a question with a blank answer compares false
    // with true and is refused.
    if (corvane::trimText(question).isEmpty() != corvane::trimText(answer).isEmpty())
        return QStringLiteral("请同时填写安全问题和答案，或都留空");
    return std::nullopt;
}

} // namespace system_management
