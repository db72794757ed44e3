/*
 * Reads the installation file and turns its database section into checked storage settings.
 * readStorageSettings parses the file and hands the JSON to storageSettings, which picks SQLite or
 * the server and stops at the first fault with an InstallationError. The password itself is not
 * part of the settings: they carry only its file's path, and readServerPassword opens that file
 * when the password is needed. The same password-file check runs at both moments.
 */
#include "services/installation_settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace corvane {

namespace {

const char* const kSection = "database";

QString keyText(const char* key)
{
    return u'"' + QString::fromLatin1(key) + u'"';
}

// Being noreturn lets callers use a value right after their check without another branch. The
// problem is appended directly to the prefix, so callers supply any blank between them.
[[noreturn]] void refuse(const QString& problem)
{
    throw InstallationError(QStringLiteral("安装设置文件的数据库设置") + problem);
}

// A null value counts as a missing key. The result refers into `section`, which must outlive it.
const Json& required(const Json& section, const char* key)
{
    const auto it = section.find(key);
    if (it == section.end() || it->is_null())
        refuse(QStringLiteral("缺少 ") + keyText(key));
    return *it;
}

QString requiredText(const Json& section, const char* key)
{
    const Json& value = required(section, key);
    if (!value.is_string())
        refuse(u' ' + keyText(key) + QStringLiteral(" 必须是文本"));
    const QString text = jsonString(value);
    // Trimming serves only this test; the returned text keeps its outer blanks.
    if (text.trimmed().isEmpty())
        refuse(u' ' + keyText(key) + QStringLiteral(" 不能为空"));
    return text;
}

bool requiredBool(const Json& section, const char* key)
{
    const Json& value = required(section, key);
    // Nothing is converted: the text "true" and the number 1 are both refused.
    if (!value.is_boolean())
        refuse(u' ' + keyText(key) + QStringLiteral(" 必须是 true 或 false"));
    return value.get<bool>();
}

int portOf(const Json& section)
{
    const auto it = section.find("port");
    // The port is the one server key that may be left out; the default of ServerSettings, 5432,
    // then applies.
    if (it == section.end() || it->is_null())
        return ServerSettings{}.port;
    if (!it->is_number_integer())
        refuse(QStringLiteral(" \"port\" 必须是整数"));
    // Read as 64 bits so that the range check sees the real number: 4294967297 would become 1 in
    // 32 bits and pass.
    const qint64 port = it->get<qint64>();
    if (port < 1 || port > 65535)
        refuse(QStringLiteral(" \"port\" 必须在 1 到 65535 之间"));
    return int(port);
}

} // namespace

std::optional<Json> readInstallationFile(const QString& path)
{
    QFile file(path);
    // A missing file is a normal state and gives none, while a file that exists but cannot be
    // opened is an error.
    if (!file.exists())
        return std::nullopt;
    if (!file.open(QIODevice::ReadOnly))
        throw InstallationError(QStringLiteral("无法读取安装设置文件: ") + path);
    Json settings;
    try {
        settings = parseJson(file.readAll());
    } catch (const std::exception&) {
        // The parser's message quotes the text around the fault, which may be a password.
        throw InstallationError(QStringLiteral("安装设置文件不是有效的 JSON: ") + path);
    }
    // Valid JSON such as [] or 5 is refused as well, since callers look up keys in the result.
    if (!settings.is_object())
        throw InstallationError(QStringLiteral("安装设置文件不是有效的 JSON: ") + path);
    return settings;
}

StorageSettings storageSettings(const Json& installation, const QString& folder)
{
    const auto found = installation.find(kSection);
    // An absent or null section gives the default settings, which mean SQLite.
    if (found == installation.end() || found->is_null())
        return {};
    const Json& section = *found;
    if (!section.is_object())
        throw InstallationError(QStringLiteral("安装设置文件的 \"database\" 必须是对象"));

    const QString kind = requiredText(section, "kind");
    // A new server setting has to be listed here too, or the loop below refuses its key.
    static const char* const kServerKeys[] = {"kind", "host",         "port",      "name",
                                              "user", "passwordFile", "requireTls"};
    // The kind is settled before the keys are checked because it decides which are allowed: with
    // "sqlite" even a correct "host" is refused.
    const bool sqlite = kind == QLatin1String("sqlite");
    if (!sqlite && kind != QLatin1String("postgresql"))
        refuse(QStringLiteral(" \"kind\" 只能是 \"postgresql\" 或 \"sqlite\""));
    // A misspelt key would otherwise be a setting silently not made.
    for (auto it = section.begin(); it != section.end(); ++it) {
        const std::string& key = it.key();
        const bool known =
            sqlite ? key == "kind"
                   : std::ranges::any_of(kServerKeys, [&key](const char* name) { return key == name; });
        if (!known)
            refuse(QStringLiteral("含有未知的键 \"") + QString::fromStdString(key) + u'"');
    }
    if (sqlite)
        return {};

    StorageSettings settings;
    settings.kind = StorageKind::Server;
    ServerSettings& server = settings.server;
    server.host = requiredText(section, "host");
    server.port = portOf(section);
    server.database = requiredText(section, "name");
    server.user = requiredText(section, "user");
    // An absolute path stays as it is. With the folder /opt/app, "keys/../pw" becomes /opt/app/pw.
    server.passwordFile =
        QDir::cleanPath(QDir(folder).absoluteFilePath(requiredText(section, "passwordFile")));
    server.requireTls = requiredBool(section, "requireTls");
    // Said at start, not first at the first operation.
    if (const std::optional<QString> problem = passwordFileProblem(server.passwordFile))
        throw InstallationError(*problem);
    return settings;
}

StorageSettings readStorageSettings(const QString& path)
{
    const std::optional<Json> installation = readInstallationFile(path);
    if (!installation)
        return {};
    // The folder comes from the installation file's own path, so a relative password file does not
    // depend on the working directory.
    return storageSettings(*installation, QFileInfo(path).absolutePath());
}

// Gives the first problem found, so existence and file type come before the permissions. Mode 0640
// fails for the group's read right and 0620 for its write right; 0600 passes.
std::optional<QString> passwordFileProblem(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return QStringLiteral("数据库密码文件不存在: ") + path;
    if (!info.isFile())
        return QStringLiteral("数据库密码文件不是普通文件: ") + path;
    if (info.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther))
        return QStringLiteral("数据库密码文件可被其他用户读取，请设为只有其所有者可读: ") + path;
    // A file others may write lets them choose the password the program sends to the server.
    if (info.permissions() & (QFileDevice::WriteGroup | QFileDevice::WriteOther))
        return QStringLiteral("数据库密码文件可被其他用户写入，请设为只有其所有者可写: ") + path;
    return std::nullopt;
}

QByteArray readServerPassword(const ServerSettings& settings)
{
    // Checked again at each read, as the file or its permissions may have changed since the
    // settings were loaded.
    if (const std::optional<QString> problem = passwordFileProblem(settings.passwordFile))
        throw InstallationError(*problem);
    QFile file(settings.passwordFile);
    if (!file.open(QIODevice::ReadOnly))
        throw InstallationError(QStringLiteral("无法读取数据库密码文件: ") + settings.passwordFile);
    QByteArray password = file.readAll();
    // Strips every trailing line end, so "pw\r\n" gives "pw"; blanks belong to the password and
    // stay.
    while (password.endsWith('\n') || password.endsWith('\r'))
        password.chop(1);
    // Tested after the stripping, so a file of line ends alone also counts as empty.
    if (password.isEmpty())
        throw InstallationError(QStringLiteral("数据库密码文件为空: ") + settings.passwordFile);
    // The client library takes the password as a C string: a NUL would cut it short.
    if (password.contains('\0'))
        throw InstallationError(QStringLiteral("数据库密码文件含有空字符: ") + settings.passwordFile);
    return password;
}

} // namespace corvane
