#pragma once

// What every fuzz target shares: a property that fails aborts with what it saw, so that
// libFuzzer keeps the input; one fixed zone with daylight-saving time, so that a failing
// input fails again wherever it is replayed.

#include "core/errors.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>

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

// What a reader gives, or none when it raised FormatError (bytes that are no text of its
// kind, which is all that such a reader promises for them).
template <typename Read> auto readOrNone(Read read) -> std::optional<decltype(read())>
{
    try {
        return read();
    } catch (const FormatError&) {
        return std::nullopt;
    }
}

} // namespace corvane::fuzz

// Defines the target's initialisation: the fixed zone.
#define FUZZ_IN_FIXED_ZONE()                                                                                 \
    extern "C" int LLVMFuzzerInitialize(int*, char***)                                                       \
    {                                                                                                        \
        ::corvane::fuzz::useFixedZone();                                                                     \
        return 0;                                                                                            \
    }

#define FUZZ_CHECK(condition, detail)                                                                        \
    do {                                                                                                     \
        if (!(condition))                                                                                    \
            ::corvane::fuzz::fail(#condition, detail);                                                       \
    } while (false)
