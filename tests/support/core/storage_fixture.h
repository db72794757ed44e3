#pragma once

#include "fixture.h"
#include "models/user_account.h"
#include "wait.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <initializer_list>
#include <optional>

namespace corvane::test {

// The task's value (QCoro's own waitFor is found too by argument lookup, so tests call this).
template <typename T> T wait(QCoro::Task<T>&& task)
{
    return corvane::test::waitFor(std::move(task));
}

// UTF-8 literals as texts (the build forbids implicit conversions from char strings).
inline QString L(const char* text)
{
    return QString::fromUtf8(text);
}

inline QStringList texts(std::initializer_list<const char*> list)
{
    QStringList result;
    for (const char* text : list)
        result.append(QString::fromUtf8(text));
    return result;
}

// The first stored account with that user name.
std::optional<UserAccount> storedAccount(const QString& username);

// The start-up defaults of the two lists that clearing all data writes again.
QStringList defaultPoliticalStatuses();
QStringList defaultLeaveTypes();

// Turns a folder into a plain file, so that nothing can be written inside it (tests run as
// root, where file modes do not stop a write), and back into an empty folder.
void makeUnwritable(const QString& folder);
void makeWritable(const QString& folder);

// The world of a storage or account test: the base fixture (working directory, fresh
// database service) plus a fresh, empty preferences store on the fixture's temporary file
// and injected initial passwords of the built-in accounts. The sign-in state is reset at
// both ends.
class StorageFixture : public Fixture {
public:
    // The initial passwords every test gets unless it sets its own.
    static QString adminPassword() { return QStringLiteral("Adm1n-初始!"); }
    static QString queryPassword() { return QStringLiteral("cx-Init#2"); }

    StorageFixture();
    ~StorageFixture();

    // Replaces the injected initial passwords; an account left out has none.
    void setInitialPasswords(const QMap<QString, QString>& passwords);

    // Runs the storage's init on the fixture's preferences file (opening it afresh).
    void startStorage();
    // Closes and reopens the preferences store, as the next start of the program does.
    void reopenPreferences();

    // The keys of system_config in text order.
    QStringList configKeys() const;

    // Every new row of system_config, or only those of `key`.
    void refuseSettingWrites(const QString& key = {}) const;

    // Moves the preferences store, with its entries, into a folder of its own that a test
    // can make unwritable (makeUnwritable); gives the folder.
    QString movePreferencesToOwnFolder();
};

} // namespace corvane::test
