#pragma once

#include "core/background_pool.h"

#include <QThread>

#include <algorithm>
#include <atomic>
#include <cstddef>

namespace corvane {

// The most parts one pass over a long list is split into.
inline constexpr std::size_t kMostParts = 8;

// The parts a pass over `count` items is split into side by side: one below `smallest`
// items, where starting the other threads would cost more than they save; else one a
// thread the machine runs at once, at most kMostParts.
inline std::size_t partsFor(std::size_t count, std::size_t smallest)
{
    if (count < smallest)
        return 1;
    return std::size_t(std::clamp(QThread::idealThreadCount(), 1, int(kMostParts)));
}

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

// Runs work(worker, item) for each item of [0, count), the items taken in turn by `workers`
// side by side (runEach): a worker that ends its item takes the next one left, so that one
// that starts late, or meets longer items, holds up none. Each item may write only what
// belongs to it, and what belongs to its worker.
template <typename Work> void runTakenInTurn(size_t count, size_t workers, const Work& work)
{
    std::atomic<size_t> next{0};
    runEach(workers, [&](size_t worker) {
        for (size_t item = next++; item < count; item = next++)
            work(worker, item);
    });
}

// Runs work(worker, first, last) over each of `pieces` even pieces of [0, count), taken in
// turn as runTakenInTurn takes its items.
template <typename Work> void runInPieces(size_t count, size_t workers, size_t pieces, const Work& work)
{
    runTakenInTurn(pieces, workers, [&](size_t worker, size_t piece) {
        work(worker, partStart(count, pieces, piece), partStart(count, pieces, piece + 1));
    });
}

// std::sort of [first, last) over `parts` even parts: each part sorted on its own thread
// (runInParts), then neighbouring parts merged in rounds, the merges of a round side by side.
// The result is std::sort's wherever `less` orders every element apart from every other.
template <typename Iterator, typename Less>
void sortInParts(Iterator first, Iterator last, size_t parts, const Less& less)
{
    const size_t count = size_t(last - first);
    if (parts <= 1 || count < 2 * parts) {
        std::sort(first, last, less);
        return;
    }
    runInParts(count, parts, [&](size_t from, size_t to) { std::sort(first + from, first + to, less); });
    for (size_t width = 1; width < parts; width *= 2) {
        runEach((parts + 2 * width - 1) / (2 * width), [&](size_t pair) {
            const size_t low = pair * 2 * width;
            const size_t middle = std::min(low + width, parts);
            const size_t high = std::min(low + 2 * width, parts);
            if (middle < high)
                std::inplace_merge(first + partStart(count, parts, low),
                                   first + partStart(count, parts, middle),
                                   first + partStart(count, parts, high), less);
        });
    }
}

} // namespace corvane
