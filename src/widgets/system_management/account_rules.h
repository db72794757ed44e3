#pragma once

// The accounts sub-tab's rules: the table's sort keys, the type badge, the shown times, the
// delete button's state and the checks of the add and change-password dialogs.

#include "models/user_account.h"

#include <QList>
#include <QString>
#include <QtGlobal>

#include <optional>

namespace system_management {

enum AccountColumn {
    UsernameColumn,
    AccountTypeColumn,
    CreateTimeColumn,
    LastLoginColumn,
    AccountActionsColumn
};

// Sorts in place: 用户名 by code units, 账户类型 by the administrator flag (not the type),
// the two times by instant, a missing last sign-in as 1970-01-01 00:00 local time.
void sortAccounts(QList<UserAccount>& accounts, int columnIndex, bool ascending);

QString accountTypeText(int accountType);
quint32 accountTypeColour(int accountType);

// "yyyy-MM-dd HH:mm"; "从未登录" for an account that never signed in.
QString createTimeText(const UserAccount& account);
QString lastLoginText(const UserAccount& account);

// The delete button: for administrators, never on the account named exactly "admin".
bool canDeleteAccount(const UserAccount& account, bool signedInIsAdmin);

// The refusal of the add dialog's input before the service is asked; none when it may go.
std::optional<QString> checkNewAccount(const QString& username, const QString& password,
                                       const QString& confirmation);
// The refusal of the change-password dialog's passwords; none when they may go.
std::optional<QString> checkNewPassword(const QString& password, const QString& confirmation);
// The refusal of a half-filled security pair (both trimmed); none when both or neither.
std::optional<QString> checkSecurityPair(const QString& question, const QString& answer);

} // namespace system_management
