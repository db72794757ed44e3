#pragma once

#include <cstddef>
#include <thread>
#include <vector>

namespace corvane {

// Where part `part` of `parts` even parts of [0, count) begins; part `parts` gives count.
inline size_t partStart(size_t count, size_t parts, size_t part)
{
    return count * part / parts;
}

// Runs work(first, last) over each of `parts` even parts of [0, count): the first part on the
// calling thread, every other on a thread of its own. Returns when all have ended; each part
// may write only what belongs to its own range.
template <typename Work> void runInParts(size_t count, size_t parts, const Work& work)
{
    std::vector<std::thread> others;
    for (size_t part = 1; part < parts; ++part)
        others.emplace_back(work, partStart(count, parts, part), partStart(count, parts, part + 1));
    work(size_t(0), partStart(count, parts, 1));
    for (std::thread& other : others)
        other.join();
}

} // namespace corvane
