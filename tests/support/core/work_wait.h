#pragma once

namespace corvane::test {
// The longest a test waits for work to end before it calls the work stuck. Generous on
// purpose: under the sanitizers on a busy machine the same work runs many times slower, and a
// wait that passes ends as soon as its state holds.
inline constexpr int kWorkWait = 300000;
} // namespace corvane::test
