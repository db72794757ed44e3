#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include "core/file_io.h"

// The copies that every clear writes of what it is about to delete.
namespace automatic_backup {

// "<working directory>/数据备份/清空数据自动备份".
QString folder();

// Writes the bytes to the folder (made with its parents when missing) as prefix + the local
// time as yyyyMMdd_HHmmss + extension (".json", ".csv"). A file there is never replaced:
// when the name is taken, "_2", "_3", … goes before the extension. Gives the path written;
// raises IoError with the system's reason, leaving no partial file behind. `step` writes to
// the file (tests hand in one that fails).
QString write(const QString& prefix, const QString& extension, const QByteArray& bytes,
              const QDateTime& localTime, const corvane::WriteStep& step = corvane::systemWrite);

} // namespace automatic_backup
