/*
 * Readies a large block before it is filled, by a madvise hint on Linux and by one zero byte
 * stored every 4 KiB.
 */
#include "core/large_pages.h"

#include <cstdint>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace corvane {

void preferLargePages(const void* data, std::size_t bytes)
{
#ifdef __linux__
    constexpr std::uintptr_t page = std::uintptr_t(2) << 20;
    const auto begin = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t end = begin + bytes;
    // Rounded inward, so memory outside the block is never advised: 3 MiB to 9 MiB gives 4 to 8,
    // and 1 to 3 gives nothing.
    const std::uintptr_t from = (begin + page - 1) & ~(page - 1);
    const std::uintptr_t to = end & ~(page - 1);
    if (from < to)
        madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
#else
    (void)data;
    (void)bytes;
#endif
}

void writePagesOnce(void* data, std::size_t bytes)
{
    constexpr std::size_t page = std::size_t(4) << 10;
    // Volatile, since the compiler could otherwise drop stores that nothing reads.
    auto* const begin = static_cast<volatile char*>(data);
    for (std::size_t at = 0; at < bytes; at += page)
        begin[at] = 0;
}

} // namespace corvane
