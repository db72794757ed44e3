/*
 * Converts an account between its fields and its JSON form and makes changed copies. fromJson()
 * fills gaps with defaults but throws when a present creation or login time is refused by the ISO
 * reader, or when the account type does not fit an int. copyWith() leaves the original untouched,
 * and the copy still compares equal to it, because equality looks at the id alone.
 */
#include "models/user_account.h"

#include "models/record_reads.h"

using namespace corvane;

namespace {

const QString kEmpty = QStringLiteral("");

Json optionalJson(const std::optional<QString>& text)
{
    return text ? corvane::toJson(*text) : Json(nullptr);
}

// A given value replaces the field (plain or optional); an absent one leaves it.
template <typename Field, typename T> void replaceWhenGiven(Field& field, const std::optional<T>& value)
{
    // Tests whether a value was given, not what it is: a given false or empty text does replace
    // the field.
    if (value)
        field = *value;
}

} // namespace

UserAccount UserAccount::fromJson(const Json& object, const Clock& clock)
{
    UserAccount account;
    account.id = textOr(object, "id", kEmpty);
    account.username = textOr(object, "username", kEmpty);
    account.passwordHash = textOr(object, "passwordHash", kEmpty);
    account.salt = textOr(object, "salt", kEmpty);
    account.isAdmin = boolOr(object, "isAdmin", false);
    // isAdmin must be read first, because it picks the default: an entry without a type becomes 0
    // for an administrator and 1 otherwise.
    account.accountType = records::checkedInt(integerOr(object, "accountType", account.isAdmin ? 0 : 1),
                                              QStringLiteral("accountType"));
    account.createTime = records::momentOrNow(optionalText(object, "createTime"), clock);
    account.lastLoginTime = records::optionalMoment(optionalText(object, "lastLoginTime"));
    account.securityQuestion = optionalText(object, "securityQuestion");
    account.securityAnswerHash = optionalText(object, "securityAnswerHash");
    account.securitySalt = optionalText(object, "securitySalt");
    account.firstLogin = boolOr(object, "firstLogin", true);
    return account;
}

Json UserAccount::toJson() const
{
    Json json = Json::object();
    // Qualified because the plain name would find the member toJson(), which takes no argument.
    json["id"] = corvane::toJson(id);
    json["username"] = corvane::toJson(username);
    json["passwordHash"] = corvane::toJson(passwordHash);
    json["salt"] = corvane::toJson(salt);
    json["isAdmin"] = isAdmin;
    json["accountType"] = accountType;
    json["createTime"] = corvane::toJson(createTime.toText());
    // Wrapping the text in std::optional gives both branches a common type, so an account that
    // never signed in gets null.
    json["lastLoginTime"] =
        optionalJson(lastLoginTime ? std::optional(lastLoginTime->toText()) : std::nullopt);
    json["securityQuestion"] = optionalJson(securityQuestion);
    json["securityAnswerHash"] = optionalJson(securityAnswerHash);
    json["securitySalt"] = optionalJson(securitySalt);
    json["firstLogin"] = firstLogin;
    return json;
}

// The id, name, administrator flag, account type and creation time have no entry in Changes and
// carry over as they are.
UserAccount UserAccount::copyWith(const Changes& changes) const
{
    UserAccount copy = *this;
    replaceWhenGiven(copy.passwordHash, changes.passwordHash);
    replaceWhenGiven(copy.salt, changes.salt);
    replaceWhenGiven(copy.lastLoginTime, changes.lastLoginTime);
    replaceWhenGiven(copy.securityQuestion, changes.securityQuestion);
    replaceWhenGiven(copy.securityAnswerHash, changes.securityAnswerHash);
    replaceWhenGiven(copy.securitySalt, changes.securitySalt);
    replaceWhenGiven(copy.firstLogin, changes.firstLogin);
    return copy;
}

QString UserAccount::toString() const
{
    // The password hash, salts and security fields are left out, so they do not reach the printed
    // text.
    return u"UserAccount{id: " + id + u", username: " + username + u", isAdmin: " +
           (isAdmin ? QStringLiteral("true") : QStringLiteral("false")) + u'}';
}
