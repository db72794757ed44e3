#pragma once

// The sample files of tests/data: files whose bytes matter, kept beside the code that
// writes them, so that a change of a file form shows outside that code too.

#include <QByteArray>
#include <QFile>
#include <QString>

namespace corvane::test {

// The whole file tests/data/<name>; empty when it cannot be read.
inline QByteArray sampleFile(const QString& name)
{
    QFile file(QStringLiteral(CORVANE_TEST_DATA_DIR "/") + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace corvane::test
