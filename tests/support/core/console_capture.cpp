#include "core/console_capture.h"

#include <QFile>

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include <unistd.h>

namespace corvane::test {

ConsoleCapture::ConsoleCapture()
{
    if (!_file.open())
        throw std::runtime_error("ConsoleCapture: no temporary file");
    // What was printed before goes where it was going.
    std::fflush(stdout);
    _previous = ::dup(STDOUT_FILENO);
    if (_previous < 0 || ::dup2(_file.handle(), STDOUT_FILENO) < 0)
        throw std::runtime_error("ConsoleCapture: cannot take standard output");
}

ConsoleCapture::~ConsoleCapture()
{
    const QByteArray printed = _printed();
    ::dup2(_previous, STDOUT_FILENO);
    ::close(_previous);
    std::fwrite(printed.constData(), 1, std::size_t(printed.size()), stdout);
    std::fflush(stdout);
}

QByteArray ConsoleCapture::_printed() const
{
    // The database worker prints too; stdio's own lock orders its lines with this flush.
    std::fflush(stdout);
    QFile file(_file.fileName());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList ConsoleCapture::lines() const
{
    QByteArray printed = _printed();
    printed.truncate(printed.lastIndexOf('\n') + 1);
    QStringList lines = QString::fromUtf8(printed).split(u'\n');
    lines.removeLast(); // after the last line end
    return lines;
}

bool ConsoleCapture::contains(const QString& fragment) const
{
    const QStringList copy = lines();
    return std::any_of(copy.begin(), copy.end(),
                       [&](const QString& line) { return line.contains(fragment); });
}

} // namespace corvane::test
