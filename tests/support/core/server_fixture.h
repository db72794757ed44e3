#pragma once

#include "services/installation_settings.h"

#include <QString>
#include <QtGlobal>

#include <optional>

namespace corvane::test {

// The throwaway cluster that scripts/test.sh starts (scripts/pg-cluster.sh), as the
// CORVANE_TEST_PG_* variables describe it; none when they are not set (a test run by hand).
// Header only: the benchmark reads the same variables.
inline std::optional<ServerSettings> testServerSettings()
{
    const QString socket = qEnvironmentVariable("CORVANE_TEST_PG_SOCKET");
    if (socket.isEmpty())
        return std::nullopt;
    ServerSettings settings;
    settings.host = socket;
    settings.database = qEnvironmentVariable("CORVANE_TEST_PG_DATABASE");
    settings.user = qEnvironmentVariable("CORVANE_TEST_PG_USER");
    settings.passwordFile = qEnvironmentVariable("CORVANE_TEST_PG_PASSWORD_FILE");
    return settings;
}
// The skip message of a server test run without the cluster.
inline constexpr const char* kNoTestServer =
    "no database server: CORVANE_TEST_PG_SOCKET is not set (scripts/test.sh starts a throwaway cluster "
    "and sets it)";

// A fresh database of its own on the test cluster for as long as it lives, so that tests
// running side by side never see each other's tables; dropped at the end.
class ServerDatabase {
public:
    explicit ServerDatabase(const ServerSettings& cluster);
    ~ServerDatabase();
    ServerDatabase(const ServerDatabase&) = delete;
    ServerDatabase& operator=(const ServerDatabase&) = delete;

    const ServerSettings& settings() const { return _settings; }

private:
    ServerSettings _cluster;
    ServerSettings _settings;
};

} // namespace corvane::test
