#include "services/initial_credentials.h"

#include "core/console.h"
#include "core/json.h"
#include "services/password_hash.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

namespace {

InitialCredentials::Source& injectedSource()
{
    static InitialCredentials::Source source;
    return source;
}

} // namespace

std::optional<QString> InitialCredentials::hashInitialPassword(const QString& username, const QString& salt)
{
    const Source source = injectedSource() ? injectedSource() : fileSource(defaultFilePath());
    std::optional<QString> password = source(username);
    if (!password || password->isEmpty())
        return std::nullopt;
    const QString hash = corvane::hashSecret(*password, salt);
    password->fill(QChar(u'\0'));
    return hash;
}

QString InitialCredentials::defaultFilePath()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("corvane-install.json"));
}

InitialCredentials::Source InitialCredentials::fileSource(QString filePath)
{
    return [filePath](const QString& username) -> std::optional<QString> {
        QFile file(filePath);
        if (!file.exists()) {
            corvane::consoleLine(QStringLiteral("未找到安装设置文件: ") + filePath);
            return std::nullopt;
        }
        if (!file.open(QIODevice::ReadOnly)) {
            corvane::consoleLine(QStringLiteral("无法读取安装设置文件: ") + filePath);
            return std::nullopt;
        }
        corvane::Json settings;
        try {
            settings = corvane::parseJson(file.readAll());
        } catch (const std::exception&) {
            // The parser's message quotes the text around the fault, which may be a password.
            corvane::consoleLine(QStringLiteral("安装设置文件不是有效的 JSON: ") + filePath);
            return std::nullopt;
        }
        if (!settings.is_object() || !settings.contains("initialPasswords") ||
            !settings["initialPasswords"].is_object())
            return std::nullopt;
        const corvane::Json& passwords = settings["initialPasswords"];
        const auto it = passwords.find(username.toStdString());
        if (it == passwords.end() || !it->is_string())
            return std::nullopt;
        return corvane::jsonString(*it);
    };
}

void InitialCredentials::setSource(Source source)
{
    injectedSource() = std::move(source);
}
