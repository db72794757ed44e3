#pragma once

// What the sections that also run on the database server share: the cluster that the
// CORVANE_TEST_PG_* variables name (scripts/pg-cluster.sh start DIR, then
// eval "$(scripts/pg-cluster.sh env DIR)"), fresh databases on it, and psql as the peer.

#include "services/database_service.h"
#include "services/installation_settings.h"

#include <QString>

#include <optional>

namespace corvane::bench {

// The cluster, or none after printing that `section` is skipped and how to start one.
std::optional<ServerSettings> benchCluster(const QString& section);
// A new, empty database `name` on the cluster (an old one of that name is dropped first).
ServerSettings freshDatabase(const ServerSettings& cluster, const QString& name);
// The program's environment on that database, its preferences in `folder`.
DatabaseEnvironment serverEnvironment(const ServerSettings& settings, const QString& folder);
// psql running one command on the database (in a process of its own); raises on failure.
void runPsql(const ServerSettings& settings, const QString& command);
// The largest peak resident memory of the psql runs so far, in MiB. (Measured by time(1):
// a child forked from this process would report this process's size as its peak.)
double psqlPeakMiB();
// The columns of a table of the schema, for psql's \copy of the same rows.
QString copyColumns(const QString& table);

} // namespace corvane::bench
