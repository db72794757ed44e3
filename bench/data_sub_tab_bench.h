#pragma once

#include <QString>

namespace corvane::bench {

// The whole-data actions of the data sub-tab on the prepared database under `root` (the
// whole-data section's files): "export" writes the file through the screen; "import" reads
// it into an empty database and then clears all data behind its automatic backup.
int wholeDataThroughScreen(const QString& step, const QString& root);

} // namespace corvane::bench
