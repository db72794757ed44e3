#pragma once

#include "ui_timing.h" // median of the runs

#include <QList>
#include <QString>

namespace corvane::bench {

// The whole-data actions of the data sub-tab on the prepared database under `root` (the
// whole-data section's files): "export" writes the file through the screen; "import" reads
// it into an empty database and then clears all data behind its automatic backup.
int wholeDataThroughScreen(const QString& step, const QString& root);

// The peak resident memory of the process so far.
double peakMiB();
// The database and the preferences of a working directory at `folder`, and their closing.
void openStores(const QString& folder);
void closeStores();

} // namespace corvane::bench
