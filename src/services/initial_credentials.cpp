/*
 * Turns the initial password that a source supplies for an account into a salted hash. The source
 * is a callable, so the hashing does not depend on where the password is kept; fileSource builds
 * one that looks the account up in the JSON installation file. Each way of not finding a password
 * ends as an empty optional, not as an exception for a refused file.
 */
#include "services/initial_credentials.h"

#include "core/console.h"
#include "core/json.h"
#include "services/installation_settings.h"
#include "services/password_hash.h"

#include <QCoreApplication>
#include <QDir>

std::optional<QString> InitialCredentials::hashInitialPassword(const Source& source, const QString& username,
                                                               const QString& salt)
{
    std::optional<QString> password = source(username);
    if (!password || password->isEmpty())
        return std::nullopt;
    const QString hash = corvane::hashSecret(*password, salt);
    // Overwrites the characters before the string is released, so this has to follow the hashing.
    password->fill(QChar(u'\0'));
    return hash;
}

QString InitialCredentials::defaultFilePath()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("corvane-install.json"));
}

InitialCredentials::Source InitialCredentials::fileSource(QString filePath)
{
    // The path is captured by value because the callable may outlive the argument.
    return [filePath](const QString& username) -> std::optional<QString> {
        std::optional<corvane::Json> installation;
        try {
            installation = corvane::readInstallationFile(filePath);
        } catch (const corvane::InstallationError& error) {
            corvane::consoleLine(error.message());
            return std::nullopt;
        }
        if (!installation) {
            corvane::consoleLine(QStringLiteral("未找到安装设置文件: ") + filePath);
            return std::nullopt;
        }
        const corvane::Json& settings = *installation;
        const auto section = settings.find("initialPasswords");
        if (section == settings.end() || !section->is_object())
            return std::nullopt;
        const corvane::Json& passwords = *section;
        const auto it = passwords.find(username.toStdString());
        // A number such as 1234 is not converted to text; it counts as no password.
        if (it == passwords.end() || !it->is_string())
            return std::nullopt;
        return corvane::jsonString(*it);
    };
}
