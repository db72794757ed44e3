#pragma once

#include "core/background_pool.h"

#include <cstddef>

namespace corvane {

// Where part `part` of `parts` even parts of [0, count) begins; part `parts` gives count.
inline size_t partStart(size_t count, size_t parts, size_t part)
{
    return count * part / parts;
}

// Runs work(first, last) over each of `parts` even parts of [0, count): the first part on the
// calling thread, the others on the background pool's free threads (or, without one, on the
// calling thread too). Returns when all have ended; each part may write only what belongs to
// its own range.
template <typename Work> void runInParts(size_t count, size_t parts, const Work& work)
{
    runEach(parts,
            [&](size_t part) { work(partStart(count, parts, part), partStart(count, parts, part + 1)); });
}

} // namespace corvane
