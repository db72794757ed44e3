#pragma once

#include "services/auth_service.h"

#include <QString>

// The authentication service's own helpers, for the tests of their forms.
class AuthServiceProbe {
public:
    static bool isWeakPassword(const QString& password) { return AuthService::_isWeakPassword(password); }
    static QString generateSalt() { return AuthService::_generateSalt(); }
    static QString generateId(const corvane::Clock& clock) { return AuthService::_generateId(clock); }
};
