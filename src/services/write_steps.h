#pragma once

#include <functional>

namespace corvane {

// A hook called at each named step of a write that spans several stores or keys (restore,
// clear-all, the data-settings import), on whichever thread the step runs. Tests set it to stop the write
// there, as a killed program would stop; the program sets none.
inline std::function<void(const char* step)> writeStepHook;

inline void writeStep(const char* step)
{
    if (writeStepHook)
        writeStepHook(step);
}

} // namespace corvane
