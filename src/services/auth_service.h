#pragma once

#include "models/user_account.h"
#include "services/session.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <optional>

class StorageService;

// Owns the accounts (through the storage service's account list) and signs the
// application's Session in and out. Static operations over the storage that start-up
// names with useStorage.
class AuthService {
public:
    AuthService() = delete;

    // The storage whose account list the operations work on; set at start-up, before any
    // other operation, and kept while the program runs.
    static void useStorage(StorageService& storage);

    // Creates `admin` and `cx` when missing (with the installation's initial passwords),
    // clears the stored current user and signs out.
    static QCoro::Task<void> init(SessionHandle session);
    static QCoro::Task<bool> login(SessionHandle session, QString username, QString password);
    static QCoro::Task<void> logout(SessionHandle session);
    static QCoro::Task<bool> isLoggedIn(SessionHandle session);
    static QCoro::Task<bool> canRegisterLeave(SessionHandle session);

    static QCoro::Task<bool> needForcePasswordChange(QString username);
    static QCoro::Task<void> markPasswordChanged(QString username);
    static QCoro::Task<bool> changePassword(QString username, QString newPassword);
    static QCoro::Task<bool> isSamePassword(QString username, QString password);
    static QCoro::Task<std::optional<QString>> getSecurityQuestion(QString username);
    static QCoro::Task<bool> updateSecurityInfo(QString username, QString question, QString answer);
    static QCoro::Task<bool> resetPasswordBySecurityQuestion(QString username, QString answer,
                                                             QString newPassword);

    static QCoro::Task<bool> createAccount(QString username, QString password, int accountType);
    // False for `admin`; raises corvane::Error("不能删除自己的账户！") for the signed-in account.
    static QCoro::Task<bool> deleteAccount(SessionHandle session, QString id);
    static QCoro::Task<QList<UserAccount>> getAllAccounts();

    static bool isPasswordStrong(const QString& password);

private:
    // Tests reach the helpers below through this probe.
    friend class AuthServiceProbe;

    static bool _isWeakPassword(const QString& password);
    static QString _hashPassword(const QString& secret, const QString& salt);
    static QString _generateSalt(); // Base64 of 32 secure random bytes
    static QString _generateId();   // msecs since epoch, "_", 0..9999
    // The account with a new salt and hash for the password and the first-login flag cleared.
    static UserAccount _withNewPassword(const UserAccount& account, const QString& password);

    static QCoro::Task<void> _ensureBuiltInAccount(QString username, int accountType);
};
