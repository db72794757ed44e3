#pragma once

#include <cstddef>

namespace corvane {

// Asks the kernel to back the whole 2 MiB pages inside [data, data + bytes) with large
// pages. A block that is filled once from start to end (a list of every record) then costs
// a few page faults instead of one per 4 KiB, which is most of its filling time on a
// virtual machine. Only a hint: it does nothing where the system has no such pages, and
// it must come before the block is first written. The heap's own blocks get large pages
// from the allocator that every program links (src/CMakeLists.txt); this is for blocks
// that the kernel gives out directly.
void preferLargePages(const void* data, std::size_t bytes);

} // namespace corvane
