/*
 * Signs users in and out and edits the stored list of accounts. An edit is written as a callback
 * that the storage service runs on the list it has just read; returning false leaves the list as
 * it was. Edits of one account by name, such as a login stamp or a new password, mostly go through
 * _changeAccountOf, which finds the account and sorts failures. What a callback learns besides its
 * result comes back through a shared pointer. init belongs before the first login, as it adds the
 * built-in accounts and ends by signing the session out.
 */
#include "services/auth_service.h"

#include "core/console.h"
#include "core/errors.h"
#include "services/initial_credentials.h"
#include "services/password_hash.h"
#include "services/storage_service.h"

#include <QRandomGenerator>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>

using corvane::consoleLine;
using corvane::errorText;

namespace {

// The first account with that user name (exact, case-sensitive), or -1.
qsizetype indexOfUser(const QList<UserAccount>& accounts, const QString& username)
{
    for (qsizetype i = 0; i < accounts.size(); ++i) {
        if (accounts[i].username == username)
            return i;
    }
    return -1;
}

// Like indexOfUser, but by id: the position of the first match, or -1.
qsizetype indexOfId(const QList<UserAccount>& accounts, const QString& id)
{
    for (qsizetype i = 0; i < accounts.size(); ++i) {
        if (accounts[i].id == id)
            return i;
    }
    return -1;
}

// While the first-login flag of an administrator is set, a new password must be strong.
bool passwordAllowed(const UserAccount& account, const QString& newPassword)
{
    // The left side holds for everyone except an administrator whose flag is still set, so the
    // strength test runs for that one case only.
    return !(account.isAdmin && account.firstLogin) || AuthService::isPasswordStrong(newPassword);
}

using AccountChange = std::function<std::optional<UserAccount>(const UserAccount&)>;

// Account type 0 makes an administrator, any other number an ordinary account. The hash must have
// been made with this same salt, as later checks hash with the stored one. No security answer is
// set, so a reset by security question is refused until updateSecurityInfo has stored one.
UserAccount newAccount(const QString& id, const QString& username, const QString& passwordHash,
                       const QString& salt, int accountType, const corvane::Moment& createTime)
{
    UserAccount account;
    account.id = id;
    account.username = username;
    account.passwordHash = passwordHash;
    account.salt = salt;
    account.isAdmin = accountType == 0;
    account.accountType = accountType;
    account.createTime = createTime;
    account.firstLogin = true;
    return account;
}

} // namespace

// Keeps only a reference, so the storage service must outlive this object.
AuthService::AuthService(StorageService& storage)
    : _storage(storage)
{
}

// Every change re-reads the stored list (storage's changeUserAccounts), so a change another
// clerk made meanwhile survives.
QCoro::Task<bool> AuthService::_changeAccountOf(QString username, AccountChange change)
{
    // Shared because the callback is moved into the storage service while this coroutine still
    // needs the flag after the await.
    auto changed = std::make_shared<std::atomic<bool>>(false);
    std::function<bool(QList<UserAccount>&)> apply = [username, change = std::move(change),
                                                      changed](QList<UserAccount>& accounts) {
        const qsizetype at = indexOfUser(accounts, username);
        if (at < 0)
            return false;
        std::optional<UserAccount> account = change(accounts[at]);
        // No account from `change` means refused, for example a wrong password at login: the list
        // stays untouched and the result is false.
        if (!account)
            return false;
        accounts[at] = std::move(*account);
        changed->store(true);
        return true;
    };
    try {
        co_return co_await _storage.changeUserAccounts(std::move(apply));
    } catch (const corvane::PreferencesError&) {
        throw; // nothing was saved: the caller says why (a full disk is no wrong password)
    } catch (const std::exception&) {
        // The flag tells the two kinds of failure apart. Unset, the error came before an edit was
        // made, for instance while reading the list, and goes on to the caller; set, the edit was
        // made but not saved, which counts as false.
        if (!changed->load())
            throw;
    }
    co_return false;
}

// Adds the account only when the name is missing, so a later start never overwrites a password
// that has been changed since.
QCoro::Task<void> AuthService::_ensureBuiltInAccount(QString username, int accountType)
{
    auto withoutPassword = std::make_shared<bool>(false);
    std::function<bool(QList<UserAccount>&)> add = [username, accountType, withoutPassword,
                                                    passwords = _storage.initialPasswords(),
                                                    clock = _storage.clock()](QList<UserAccount>& accounts) {
        if (indexOfUser(accounts, username) >= 0)
            return false;
        const QString salt = _generateSalt();
        const std::optional<QString> hash =
            InitialCredentials::hashInitialPassword(passwords, username, salt);
        *withoutPassword = !hash;
        // Without an initial password no account is added. The message waits until the storage
        // call is over, which is why the outcome is kept in withoutPassword.
        if (!hash)
            return false;
        accounts.append(newAccount(_generateId(clock), username, *hash, salt, accountType, clock.now()));
        return true;
    };
    co_await _storage.changeUserAccounts(std::move(add));
    if (*withoutPassword)
        consoleLine(QStringLiteral("安装设置中没有内置账户 %1 的初始密码，未创建该账户").arg(username));
}

// The accounts are added one after the other, `admin` as type 0 and therefore administrator, `cx`
// as type 2.
QCoro::Task<void> AuthService::init(SessionHandle session)
{
    co_await _ensureBuiltInAccount(QStringLiteral("admin"), 0);
    co_await _ensureBuiltInAccount(QStringLiteral("cx"), 2);
    co_await _storage.clearCurrentUser();
    session->signOut();
}

// Checking the password and stamping the login time are one change of the list, so the password is
// compared with the account as stored at that moment. An unknown name and a wrong password both
// give false.
QCoro::Task<bool> AuthService::login(SessionHandle session, QString username, QString password)
{
    auto signedIn = std::make_shared<std::optional<UserAccount>>();
    AccountChange stamp = [password, signedIn, clock = _storage.clock()](
                              const UserAccount& account) -> std::optional<UserAccount> {
        // The typed password is hashed with the account's own salt, since hashes made with
        // different salts cannot be compared.
        if (_hashPassword(password, account.salt) != account.passwordHash)
            return std::nullopt;
        *signedIn = account;
        return account.copyWith({.lastLoginTime = clock.now()});
    };
    // A sign-in whose stamp was not saved does not count.
    if (!co_await _changeAccountOf(username, std::move(stamp)))
        co_return false;
    // signedIn is filled whenever the change went through, so it may be dereferenced here; after a
    // false it may be empty.
    session->signIn(username, (*signedIn)->isAdmin, (*signedIn)->accountType);
    co_return true;
}

// The session is signed out before the first await, so it is signed out even if clearing the
// stored user then fails.
QCoro::Task<void> AuthService::logout(SessionHandle session)
{
    session->signOut();
    co_await _storage.clearCurrentUser();
}

QCoro::Task<bool> AuthService::isLoggedIn(SessionHandle session)
{
    co_return session->isLoggedIn();
}

QCoro::Task<bool> AuthService::canRegisterLeave(SessionHandle session)
{
    co_return session->canRegisterLeave();
}

// True under the same condition that makes passwordAllowed insist on a strong password. An unknown
// name gives false, and so does an ordinary account, although its first-login flag starts out set
// as well.
QCoro::Task<bool> AuthService::needForcePasswordChange(QString username)
{
    const QList<UserAccount> accounts = co_await _storage.getUserAccounts();
    const qsizetype at = indexOfUser(accounts, username);
    co_return at >= 0 && accounts[at].isAdmin&& accounts[at].firstLogin;
}

// Clears the flag without touching password or salt. It calls the storage service directly because
// a failure is only logged here, not reported to the caller.
QCoro::Task<void> AuthService::markPasswordChanged(QString username)
{
    std::function<bool(QList<UserAccount>&)> mark = [username](QList<UserAccount>& accounts) {
        const qsizetype at = indexOfUser(accounts, username);
        if (at < 0)
            return false;
        accounts[at] = accounts[at].copyWith({.firstLogin = false});
        return true;
    };
    try {
        co_await _storage.changeUserAccounts(std::move(mark));
    } catch (const std::exception& error) {
        consoleLine(QStringLiteral("标记密码已修改失败: ") + errorText(error));
    }
}

// The rule is tested inside the change, against the flag as stored now, not as some earlier read
// showed it. False stands for an unknown name as well as for a refused password.
QCoro::Task<bool> AuthService::changePassword(QString username, QString newPassword)
{
    AccountChange change = [newPassword](const UserAccount& account) -> std::optional<UserAccount> {
        if (!passwordAllowed(account, newPassword))
            return std::nullopt;
        return _withNewPassword(account, newPassword);
    };
    co_return co_await _changeAccountOf(username, std::move(change));
}

// Hashes with the stored salt and compares, without changing anything; an unknown name gives
// false.
QCoro::Task<bool> AuthService::isSamePassword(QString username, QString password)
{
    const QList<UserAccount> accounts = co_await _storage.getUserAccounts();
    const qsizetype at = indexOfUser(accounts, username);
    co_return at >= 0 && _hashPassword(password, accounts[at].salt) == accounts[at].passwordHash;
}

QCoro::Task<std::optional<QString>> AuthService::getSecurityQuestion(QString username)
{
    const QList<UserAccount> accounts = co_await _storage.getUserAccounts();
    const qsizetype at = indexOfUser(accounts, username);
    // An unknown name gives none.
    if (at < 0)
        co_return std::nullopt;
    co_return accounts[at].securityQuestion;
}

// The answer gets a new salt of its own, stored beside its hash, so a later password change, which
// replaces the password's salt, leaves the answer valid. Unlike changePassword, this turns a
// raised std::exception into false.
QCoro::Task<bool> AuthService::updateSecurityInfo(QString username, QString question, QString answer)
{
    AccountChange change = [question, answer](const UserAccount& account) -> std::optional<UserAccount> {
        const QString salt = _generateSalt();
        return account.copyWith({.securityQuestion = question,
                                 .securityAnswerHash = _hashPassword(answer, salt),
                                 .securitySalt = salt});
    };
    try {
        co_return co_await _changeAccountOf(username, std::move(change));
    } catch (const std::exception&) {
    }
    co_return false;
}

QCoro::Task<bool> AuthService::resetPasswordBySecurityQuestion(QString username, QString answer,
                                                               QString newPassword)
{
    AccountChange change = [answer, newPassword](const UserAccount& account) -> std::optional<UserAccount> {
        // The order matters: both optionals are tested before they are dereferenced. A missing
        // answer, a wrong one and a password that is not allowed all end in the same false.
        if (!account.securityAnswerHash || !account.securitySalt ||
            _hashPassword(answer, *account.securitySalt) != *account.securityAnswerHash ||
            !passwordAllowed(account, newPassword))
            return std::nullopt;
        return _withNewPassword(account, newPassword);
    };
    co_return co_await _changeAccountOf(username, std::move(change));
}

// The name is looked up in the very list that is being changed, so an account added since the
// caller's last read is noticed. The comparison is exact: `Anna` and `anna` can both exist.
QCoro::Task<bool> AuthService::createAccount(QString username, QString password, int accountType)
{
    std::function<bool(QList<UserAccount>&)> add = [username, password, accountType,
                                                    clock = _storage.clock()](QList<UserAccount>& accounts) {
        if (indexOfUser(accounts, username) >= 0)
            return false;
        const QString salt = _generateSalt();
        accounts.append(newAccount(_generateId(clock), username, _hashPassword(password, salt), salt,
                                   accountType, clock.now()));
        return true;
    };
    co_return co_await _storage.changeUserAccounts(std::move(add));
}

// The signed-in name is taken when the call starts. `admin` is tested first, so deleting it while
// signed in as `admin` gives false and not the error. The error is thrown before the list is
// touched.
QCoro::Task<bool> AuthService::deleteAccount(SessionHandle session, QString id)
{
    auto refusedAdmin = std::make_shared<bool>(false);
    std::function<bool(QList<UserAccount>&)> remove =
        [id, refusedAdmin, signedIn = session->currentUser()](QList<UserAccount>& accounts) {
            const qsizetype at = indexOfId(accounts, id);
            *refusedAdmin = at >= 0 && accounts[at].username == QStringLiteral("admin");
            if (*refusedAdmin)
                return false;
            if (at >= 0 && signedIn && accounts[at].username == *signedIn)
                throw corvane::Error(QStringLiteral("不能删除自己的账户！"));
            // An id that is not in the list removes nothing and still gives true.
            accounts.removeIf([&id](const UserAccount& account) { return account.id == id; });
            return true;
        };
    co_await _storage.changeUserAccounts(std::move(remove));
    co_return !*refusedAdmin;
}

QCoro::Task<QList<UserAccount>> AuthService::getAllAccounts()
{
    // Hands on the storage service's task itself; nothing is awaited here.
    return _storage.getUserAccounts();
}

// Needs at least 8 characters, no weak pattern and two of three kinds: digits, ASCII letters,
// listed special characters. Other characters, such as Chinese ones or a space, count towards the
// length but are no kind.
bool AuthService::isPasswordStrong(const QString& password)
{
    if (password.size() < 8 || _isWeakPassword(password))
        return false;
    static const QString special = QStringLiteral("!@#$%^&*()_+-=[]{};:|,.<>/?\\\"");
    bool digit = false;
    bool letter = false;
    bool other = false;
    for (const QChar c : password) {
        const char16_t u = c.unicode();
        digit = digit || (u >= u'0' && u <= u'9');
        letter = letter || (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z');
        other = other || special.contains(c);
    }
    // `tmzkwpvh` has letters only, so the sum is 1 and it fails; `tmzk7pvh` adds a digit, reaches
    // 2 and passes.
    return int(digit) + int(letter) + int(other) >= 2;
}

bool AuthService::_isWeakPassword(const QString& password)
{
    const QString lower = password.toLower();
    static const QStringList sequences = [] {
        const QString digits0 = QStringLiteral("0123456789");
        const QString digits1 = QStringLiteral("1234567890");
        const QString letters = QStringLiteral("abcdefghijklmnopqrstuvwxyz");
        QStringList all{digits0, digits1, letters};
        // Taken by value because std::reverse works in place.
        for (QString backward : QStringList{digits0, digits1, letters}) {
            std::reverse(backward.begin(), backward.end());
            all.append(backward);
        }
        return all;
    }();
    for (const QString& sequence : sequences) {
        // Slides a window of four along each sequence: `0123`, `1234` and so on. `Kx4567pw` is
        // weak through `4567`, `DCBA` through the reversed alphabet after lower-casing. The second
        // digit row is there for `7890`, and reversed for `0987`.
        for (qsizetype i = 0; i + 4 <= sequence.size(); ++i) {
            if (lower.contains(QStringView(sequence).mid(i, 4)))
                return true;
        }
    }

    // Counts equal neighbours and starts again at 1 on a change, so `1111` is weak and `1112` is
    // not. It reads the password as typed, so `aaAA` is two runs of two.
    qsizetype run = 1;
    for (qsizetype i = 1; i < password.size(); ++i) {
        run = password[i] == password[i - 1] ? run + 1 : 1;
        if (run >= 4)
            return true;
    }

    static const QStringList common{
        QStringLiteral("password"), QStringLiteral("welcome"),  QStringLiteral("letmein"),
        QStringLiteral("admin"),    QStringLiteral("qwerty"),   QStringLiteral("abc123"),
        QStringLiteral("123456"),   QStringLiteral("12345678"), QStringLiteral("654321"),
        QStringLiteral("987654"),   QStringLiteral("000000"),   QStringLiteral("111111"),
        QStringLiteral("888888"),   QStringLiteral("aaaaaa"),   QStringLiteral("abcdef"),
        QStringLiteral("fedcba"),
    };
    // Found anywhere in the lower-cased text, so `MyAdmin77` is weak because of `admin`.
    for (const QString& entry : common) {
        if (lower.contains(entry))
            return true;
    }
    return false;
}

// Must give the same text for the same secret and salt, since callers check by comparing hashes.
QString AuthService::_hashPassword(const QString& secret, const QString& salt)
{
    return corvane::hashSecret(secret, salt);
}

// Hash and salt are replaced together, because the old salt could not verify the new hash.
UserAccount AuthService::_withNewPassword(const UserAccount& account, const QString& password)
{
    const QString salt = _generateSalt();
    return account.copyWith(
        {.passwordHash = _hashPassword(password, salt), .salt = salt, .firstLogin = false});
}

QString AuthService::_generateSalt()
{
    QByteArray bytes(32, Qt::Uninitialized);
    // fillRange counts quint32 values, so 32 bytes are 8 of them. The size must stay a multiple of
    // 4, or the last bytes would remain uninitialized.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(bytes.data()), bytes.size() / 4);
    return QString::fromLatin1(bytes.toBase64());
}

// The random part is not padded, so ids vary in length: `1700000000000_7`, `1700000000000_4821`.
QString AuthService::_generateId(const corvane::Clock& clock)
{
    return QString::number(clock.currentMsecsSinceEpoch()) + u'_' +
           QString::number(QRandomGenerator::global()->bounded(10000));
}
