#pragma once

#include "core/errors.h"
#include "core/json.h"

#include <QByteArray>
#include <QString>

#include <optional>

// The installation file "corvane-install.json" beside the executable holds the settings
// of one installation that neither store may keep: the built-in accounts' initial
// passwords (initial_credentials.h) and, optionally, the database server:
//   "database": {"kind": "postgresql", "host": "db.example", "port": 5432,
//                "name": "corvane", "user": "corvane",
//                "passwordFile": "/etc/corvane/db-password", "requireTls": true}
// Without the section the data stays in the SQLite file as always.
namespace corvane {

// A refused installation file or database setting; the message names the file or the key,
// never a value that may be secret.
class InstallationError : public Error {
public:
    using Error::Error;
};

enum class StorageKind { Sqlite, Server };

struct ServerSettings {
    // A host name or address, or the folder of the server's Unix socket (an absolute path).
    QString host;
    int port = 5432;
    QString database;
    QString user;
    // Absolute; a relative path in the file is taken from the installation file's folder.
    QString passwordFile;
    // Refuse a connection that is not encrypted. A Unix socket never leaves the machine and
    // carries no TLS; the setting does not apply to one.
    bool requireTls = false;

    friend bool operator==(const ServerSettings&, const ServerSettings&) = default;
};

struct StorageSettings {
    StorageKind kind = StorageKind::Sqlite;
    ServerSettings server; // for StorageKind::Server only

    friend bool operator==(const StorageSettings&, const StorageSettings&) = default;
};

// The parsed installation file; none when there is no file. An unreadable file or one
// that is no JSON object raises InstallationError.
std::optional<Json> readInstallationFile(const QString& path);

// The database section of a parsed installation file, checked: every missing key, wrong
// type, out-of-range port, unknown key and password file that others may read raises
// InstallationError. `folder` is where a relative password-file path starts.
StorageSettings storageSettings(const Json& installation, const QString& folder);
// The same from the file at `path`; no file means SQLite.
StorageSettings readStorageSettings(const QString& path);

// What is wrong with the password file (missing, not a file, readable by group or
// others), or none.
std::optional<QString> passwordFileProblem(const QString& path);
// The server password, read from its file at each call (a final line end is no part of
// it); raises InstallationError for passwordFileProblem() and for an empty file. The
// caller wipes the bytes after use.
QByteArray readServerPassword(const ServerSettings& settings);

} // namespace corvane
