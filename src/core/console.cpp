#include "core/console.h"

#include <QByteArray>

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <vector>

namespace corvane {

namespace {

// The database worker prints too, so lines and captures share one lock.
std::mutex& consoleLock()
{
    static std::mutex lock;
    return lock;
}

std::vector<ConsoleCapture*>& captures()
{
    static std::vector<ConsoleCapture*> list;
    return list;
}

} // namespace

void consoleLine(const QString& line)
{
    const QByteArray utf8 = line.toUtf8() + '\n';
    const std::lock_guard guard(consoleLock());
    std::fwrite(utf8.constData(), 1, std::size_t(utf8.size()), stdout);
    std::fflush(stdout);
    for (ConsoleCapture* capture : captures())
        capture->_lines.append(line);
}

ConsoleCapture::ConsoleCapture()
{
    const std::lock_guard guard(consoleLock());
    captures().push_back(this);
}

ConsoleCapture::~ConsoleCapture()
{
    const std::lock_guard guard(consoleLock());
    auto& list = captures();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

QStringList ConsoleCapture::lines() const
{
    const std::lock_guard guard(consoleLock());
    return _lines;
}

bool ConsoleCapture::contains(const QString& fragment) const
{
    const QStringList copy = lines();
    return std::any_of(copy.begin(), copy.end(),
                       [&](const QString& line) { return line.contains(fragment); });
}

} // namespace corvane
