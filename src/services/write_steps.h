#pragma once

#include <functional>

namespace corvane {

// Called at each named step of a write that spans several stores or keys (restore, clear-all,
// the data-settings import), on whichever thread the step runs, by the database service that the write uses
// (DatabaseService::writeStep). Tests give one to stop the write there, as a killed program
// would stop; the program gives none.
using WriteStepHook = std::function<void(const char* step)>;

} // namespace corvane
