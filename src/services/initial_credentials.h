#pragma once

#include <QString>

#include <functional>
#include <optional>

// The built-in accounts' initial passwords are installation settings kept outside both
// stores: "corvane-install.json" beside the executable,
//   {"initialPasswords": {"admin": "...", "cx": "..."}}
// (an empty value counts as absent). They are read only at the moment of need and hashed
// at once; no password leaves this module, and none is cached, logged or shown.
class InitialCredentials {
public:
    InitialCredentials() = delete;

    // Gives the initial password of a built-in account, or none.
    using Source = std::function<std::optional<QString>(const QString& username)>;

    // The hash (the one hash form of the accounts) of the account's initial password from
    // the source with the salt; none when the source supplies no password for it.
    static std::optional<QString> hashInitialPassword(const Source& source, const QString& username,
                                                      const QString& salt);

    // "corvane-install.json" in the executable's folder.
    static QString defaultFilePath();
    // Reads the file at every call. A missing or unreadable file gives none (the console
    // line names the file, never its content).
    static Source fileSource(QString filePath);
};
