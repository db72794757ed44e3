#pragma once

// What every fuzz target shares: a property that fails aborts with what it saw, so that
// libFuzzer keeps the input; one fixed zone with daylight-saving time, so that a failing
// input fails again wherever it is replayed.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace corvane::fuzz {

[[noreturn]] inline void fail(const char* property, const QString& detail)
{
    std::fprintf(stderr, "property failed: %s\n%s\n", property, detail.toUtf8().constData());
    std::abort();
}

inline QByteArray bytes(const std::uint8_t* data, std::size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

// The input as text; invalid UTF-8 becomes U+FFFD, as a file read with fromUtf8 would.
inline QString text(const std::uint8_t* data, std::size_t size)
{
    return QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
}

inline void useFixedZone()
{
    setenv("TZ", "Europe/Berlin", 1);
    tzset();
}

} // namespace corvane::fuzz

#define FUZZ_CHECK(condition, detail)                                                                        \
    do {                                                                                                     \
        if (!(condition))                                                                                    \
            ::corvane::fuzz::fail(#condition, detail);                                                       \
    } while (false)
