#pragma once

#include "fixture.h"

#include <QMap>
#include <QString>

namespace corvane::test {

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

    // Runs StorageService::init on the fixture's preferences file (opening it afresh).
    void startStorage();
    // Closes and reopens the preferences store, as the next start of the program does.
    void reopenPreferences();
};

} // namespace corvane::test
