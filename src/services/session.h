#pragma once

#include <QString>

#include <memory>
#include <optional>

// Who is signed in: the user name, the administrator flag and the account type, in memory
// only, so nothing of it survives a restart. The application owns one and hands it to the
// screens; the authentication service signs it in and out. Signed out: none, false, 1.
class Session {
public:
    const std::optional<QString>& currentUser() const { return _currentUser; }
    bool isAdmin() const { return _isAdmin; }
    int accountType() const { return _accountType; }

    bool isLoggedIn() const { return _currentUser.has_value(); }
    // Administrators and ordinary accounts (type 1; so is the signed-out state) register leave.
    bool canRegisterLeave() const { return _isAdmin || _accountType == 1; }

    void signIn(QString username, bool isAdmin, int accountType)
    {
        _currentUser = std::move(username);
        _isAdmin = isAdmin;
        _accountType = accountType;
    }
    void signOut() { *this = Session(); }

private:
    std::optional<QString> _currentUser;
    bool _isAdmin = false;
    int _accountType = 1;
};

// Coroutines keep the session they work on alive through a shared handle.
using SessionHandle = std::shared_ptr<Session>;
