#include "core/server_fixture.h"

#include "services/server_connection.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <atomic>

namespace corvane::test {

namespace {

QString freshDatabaseName()
{
    static std::atomic<int> counter{0};
    // Server names are folded to lower case unless quoted; keep them plain.
    QString program = QFileInfo(QCoreApplication::applicationFilePath()).fileName().toLower();
    program.replace(u'-', u'_');
    return QStringLiteral("t_%1_%2_%3")
        .arg(program.left(30), QString::number(QCoreApplication::applicationPid()),
             QString::number(++counter));
}

} // namespace

ServerDatabase::ServerDatabase(const ServerSettings& cluster)
    : _cluster(cluster)
    , _settings(cluster)
{
    _settings.database = freshDatabaseName();
    ServerConnection maintenance(_cluster);
    // The name is the fixture's own (letters, digits, underscores): no value to bind.
    maintenance.exec(QStringLiteral("CREATE DATABASE ") + _settings.database);
}

ServerDatabase::~ServerDatabase()
{
    try {
        ServerConnection maintenance(_cluster);
        maintenance.exec(QStringLiteral("DROP DATABASE IF EXISTS ") + _settings.database +
                         QStringLiteral(" WITH (FORCE)"));
    } catch (const std::exception& error) {
        qWarning("dropping the test database failed: %s", error.what());
    }
}

} // namespace corvane::test
