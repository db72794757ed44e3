#pragma once

#include <QString>

#include <cstddef>

namespace corvane {

// Asks the kernel to back the whole 2 MiB pages inside [data, data + bytes) with large
// pages. A block that is filled once from start to end (a list of every record) then costs
// a few page faults instead of one per 4 KiB, which is most of its filling time on a
// virtual machine. Only a hint: it does nothing where the system has no such pages, and
// it must come before the block is first written.
void preferLargePages(const void* data, std::size_t bytes);

// The heap of this process backed by large pages where the C library offers it (glibc's
// malloc.hugetlb setting, which it reads only when a process starts): the process starts
// itself once more with the setting in its environment. Decoding a whole-data file or
// reading every record makes millions of small allocations, and faulting their memory in
// 4 KiB at a time costs more than the decoding itself (3.5 million empty objects: 0.98 s
// without, 0.15 to 0.45 s with). The second start takes the variable out again, so that
// programs started from here see the environment the user gave. Nothing happens where the
// user set the option already, off glibc on Linux, or when the new start fails. Call it
// first in main(), before any thread exists, and only where the installation asks for it:
// the second start doubles the start-up and gets in the way of debuggers and profilers.
void restartWithLargeHeapPages(char** argv);

// Whether the installation file asks for the heap on large pages: "largeHeapPages": true
// in its object. Off for a missing or unreadable file, text that is not a JSON object and
// any other value. Reads nothing but the file, so it may come before the application object.
bool largeHeapPagesRequested(const QString& installFilePath);

} // namespace corvane
