#include "core/console.h"

#include <QByteArray>

#include <cstdio>

namespace corvane {

void consoleLine(const QString& line)
{
    const QByteArray utf8 = line.toUtf8() + '\n';
    // The database worker prints too: one write of the whole line, which stdio keeps whole.
    std::fwrite(utf8.constData(), 1, std::size_t(utf8.size()), stdout);
    std::fflush(stdout);
}

} // namespace corvane
