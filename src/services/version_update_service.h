#pragma once

#include <QCoroTask>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

namespace corvane {
class HttpGetter;
}

// The outcome of one update check. A failed check has no version and no address.
struct VersionCheckResult {
    std::optional<QString> latestVersion;
    std::optional<QString> downloadUrl; // absolute address of the installer
    bool hasUpdate = false;             // the version found differs from the program's
    QString message;                    // a line for the user
};

// Looks for a newer installer in the update directory. The program's only network use;
// it downloads nothing itself (the browser does). Static operations only.
class VersionUpdateService {
public:
    VersionUpdateService() = delete;

    // The program's version, compared as text with the version found.
    static QString currentVersion() { return QStringLiteral(CORVANE_VERSION_TEXT); }
    // The update directory (a build setting): an https address ending in "/".
    static QUrl baseUri() { return QUrl(QStringLiteral(CORVANE_UPDATE_BASE_URL)); }
    // Every request gives up after this long without any data arriving.
    static constexpr int requestTimeoutMs = 30000;

    // Asks through `getter` (the network's in the program). Never fails: every failure
    // becomes a result with hasUpdate false and a message.
    static QCoro::Task<VersionCheckResult> checkLatestVersion(std::shared_ptr<corvane::HttpGetter> getter);

    // Why an installer address may not be offered, or nullopt when it may: only a valid
    // https address with a host is opened in the browser.
    static std::optional<QString> refusedAddressReason(const QString& address);
};
