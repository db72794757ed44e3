#pragma once

#include <QByteArray>
#include <QString>

namespace corvane {

// The whole file's bytes; raises IoError with the system's reason when it cannot be read.
QByteArray readWholeFile(const QString& path);

// Replaces the file with the bytes through QSaveFile: afterwards the file is complete, or
// the previous one is unchanged. Raises IoError with the system's reason.
void writeWholeFile(const QString& path, const QByteArray& bytes);

} // namespace corvane
