#pragma once

#include "core/clock.h"
#include "models/user_account.h"
#include "services/session.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

class StorageService;

// Owns the accounts (through the storage service's account list) and signs the
// application's Session in and out. One object over the storage, made at start-up and
// handed on with the other services; it must outlive every operation it started.
class AuthService {
public:
    explicit AuthService(StorageService& storage);
    AuthService(const AuthService&) = delete;
    AuthService& operator=(const AuthService&) = delete;

    // Creates `admin` and `cx` when missing (with the installation's initial passwords),
    // clears the stored current user and signs out.
    QCoro::Task<void> init(SessionHandle session);
    QCoro::Task<bool> login(SessionHandle session, QString username, QString password);
    QCoro::Task<void> logout(SessionHandle session);
    QCoro::Task<bool> isLoggedIn(SessionHandle session);
    QCoro::Task<bool> canRegisterLeave(SessionHandle session);

    QCoro::Task<bool> needForcePasswordChange(QString username);
    QCoro::Task<void> markPasswordChanged(QString username);
    QCoro::Task<bool> changePassword(QString username, QString newPassword);
    QCoro::Task<bool> isSamePassword(QString username, QString password);
    QCoro::Task<std::optional<QString>> getSecurityQuestion(QString username);
    QCoro::Task<bool> updateSecurityInfo(QString username, QString question, QString answer);
    QCoro::Task<bool> resetPasswordBySecurityQuestion(QString username, QString answer, QString newPassword);

    QCoro::Task<bool> createAccount(QString username, QString password, int accountType);
    // False for `admin`; raises corvane::Error("不能删除自己的账户！") for the signed-in account.
    QCoro::Task<bool> deleteAccount(SessionHandle session, QString id);
    QCoro::Task<QList<UserAccount>> getAllAccounts();

    static bool isPasswordStrong(const QString& password);

private:
    // Tests reach the helpers below through this probe.
    friend class AuthServiceProbe;

    static bool _isWeakPassword(const QString& password);
    static QString _hashPassword(const QString& secret, const QString& salt);
    static QString _generateSalt();                          // Base64 of 32 secure random bytes
    static QString _generateId(const corvane::Clock& clock); // msecs since epoch, "_", 0..9999
    // The account with a new salt and hash for the password and the first-login flag cleared.
    static UserAccount _withNewPassword(const UserAccount& account, const QString& password);

    QCoro::Task<void> _ensureBuiltInAccount(QString username, int accountType);
    // The change of one user's account: `change` gives the changed account, or none to
    // write nothing. False when nothing was written or saving failed; a list that cannot
    // be read raises.
    QCoro::Task<bool> _changeAccountOf(QString username,
                                       std::function<std::optional<UserAccount>(const UserAccount&)> change);

    StorageService& _storage;
};
