/*
 * Prepares databases on the test cluster for the benchmark sections and runs psql as the yardstick
 * they compare with. Settings flow from benchCluster through freshDatabase, which returns them
 * pointed at the new database, to serverEnvironment or runPsql. Each psql run goes through
 * time(1), and the largest peak is kept in a variable of this process, so psqlPeakMiB has a figure
 * only after a runPsql call here.
 */
#include "server_peer.h"

#include "core/server_fixture.h"

#include "models/schema.h"
#include "services/server_connection.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QTextStream>

#include <algorithm>
#include <stdexcept>

namespace corvane::bench {

std::optional<ServerSettings> benchCluster(const QString& section)
{
    std::optional<ServerSettings> cluster = corvane::test::testServerSettings();
    if (!cluster)
        QTextStream(stdout) << section
                            << ": skipped, no database server (start one with scripts/pg-cluster.sh start "
                               "DIR and eval \"$(scripts/pg-cluster.sh env DIR)\")"
                            << Qt::endl;
    return cluster;
}

ServerSettings freshDatabase(const ServerSettings& cluster, const QString& name)
{
    ServerConnection maintenance(cluster);
    maintenance.exec(QStringLiteral("DROP DATABASE IF EXISTS ") + name + QStringLiteral(" WITH (FORCE)"));
    maintenance.exec(QStringLiteral("CREATE DATABASE ") + name);
    ServerSettings settings = cluster;
    settings.database = name;
    return settings;
}

DatabaseEnvironment serverEnvironment(const ServerSettings& settings, const QString& folder)
{
    DatabaseEnvironment environment = DatabaseEnvironment::system();
    // The folder is captured by value, so the functions outlive this call.
    environment.workingDirectory = [folder] { return folder; };
    environment.documentsDirectory = [folder] { return folder; };
    environment.server = settings;
    return environment;
}

namespace {
double largestPsqlPeak = 0;
} // namespace

void runPsql(const ServerSettings& settings, const QString& command)
{
    QProcess psql;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    QByteArray password = readServerPassword(settings);
    // Handing the password over in the environment keeps it off the command line and spares psql a
    // prompt.
    environment.insert(QStringLiteral("PGPASSWORD"), QString::fromUtf8(password));
    password.fill('\0');
    psql.setProcessEnvironment(environment);
    // ON_ERROR_STOP makes a failed command end in a nonzero exit code, which time passes on; -X
    // keeps a user's psqlrc out of the run.
    psql.start(QStringLiteral("/usr/bin/time"),
               {QStringLiteral("-f"), QStringLiteral("peak %M"), QStringLiteral("psql"), QStringLiteral("-X"),
                QStringLiteral("-q"), QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"),
                QStringLiteral("-h"), settings.host, QStringLiteral("-p"), QString::number(settings.port),
                QStringLiteral("-U"), settings.user, QStringLiteral("-d"), settings.database,
                QStringLiteral("-c"), command});
    if (!psql.waitForFinished(-1) || psql.exitCode() != 0)
        throw std::runtime_error("psql: " + psql.readAllStandardError().toStdString());
    const QList<QByteArray> lines = psql.readAllStandardError().trimmed().split('\n');
    // time writes its line last, after psql's own messages. %M is in KiB, so "peak 10240" becomes
    // 10 MiB.
    if (lines.last().startsWith("peak "))
        largestPsqlPeak = std::max(largestPsqlPeak, lines.last().mid(5).toDouble() / 1024.0);
}

double psqlPeakMiB()
{
    return largestPsqlPeak;
}

QString copyColumns(const QString& table)
{
    // Any name other than employees selects the columns of leave_records.
    const schema::Table& of =
        table == QLatin1String("employees") ? schema::employees() : schema::leaveRecords();
    QStringList quoted;
    for (const QString& name : of.columnNames())
        quoted.append(u'"' + name + u'"');
    return quoted.join(QStringLiteral(", "));
}

} // namespace corvane::bench
