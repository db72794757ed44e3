#pragma once

#include <cstddef>

namespace corvane {

// Asks the kernel to back the whole 2 MiB pages inside [data, data + bytes) with large
// pages. A block that is filled once from start to end (a list of every record) then costs
// a few page faults instead of one per 4 KiB, which is most of its filling time on a
// virtual machine. Only a hint: it does nothing where the system has no such pages, and
// it must come before the block is first written. The allocator that every program links
// asks for large pages on all of its heap already (heap_options.cpp); the hint keeps them
// for the largest blocks where another allocator runs the heap, as under the sanitizers.
void preferLargePages(const void* data, std::size_t bytes);

// Writes once to every page of [data, data + bytes), storage that nothing lives in yet. The
// kernel clears a page when it is first written, which on a virtual machine costs more than
// filling it: threads that each take a stretch of a large fresh block clear it side by side,
// and the single thread that then fills it finds its pages ready.
void writePagesOnce(void* data, std::size_t bytes);

} // namespace corvane
