#pragma once

#include "core/clock.h"
#include "core/json.h"
#include "core/moment.h"

#include <QString>

#include <optional>

// One sign-in account; lives in its JSON form in the preferences store.
class UserAccount {
public:
    QString id;
    QString username;
    QString passwordHash;
    QString salt;
    bool isAdmin = false;
    int accountType = 1; // 0 administrator, 1 ordinary account, 2 query-only account
    corvane::Moment createTime;
    std::optional<corvane::Moment> lastLoginTime;
    std::optional<QString> securityQuestion;
    std::optional<QString> securityAnswerHash;
    std::optional<QString> securitySalt;
    bool firstLogin = true;

    // A missing creation time reads as `clock`'s present moment.
    static UserAccount fromJson(const corvane::Json& object, const corvane::Clock& clock);
    corvane::Json toJson() const; // all 12 keys, null for the unset optional ones

    // Each given value replaces its field; nothing can be cleared this way.
    struct Changes {
        std::optional<QString> passwordHash;
        std::optional<QString> salt;
        std::optional<corvane::Moment> lastLoginTime;
        std::optional<QString> securityQuestion;
        std::optional<QString> securityAnswerHash;
        std::optional<QString> securitySalt;
        std::optional<bool> firstLogin;
    };
    UserAccount copyWith(const Changes& changes) const;
    QString toString() const;

    friend bool operator==(const UserAccount& a, const UserAccount& b) { return a.id == b.id; }
};

inline size_t qHash(const UserAccount& account, size_t seed = 0)
{
    return qHash(account.id, seed);
}
