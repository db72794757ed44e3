#pragma once

#include <QtGlobal>

#include <optional>

namespace corvane {

class PreferencesStore;

// The automatic update check waits for at least seven days after the last check, manual
// or automatic.
inline constexpr qint64 weeklyVersionCheckIntervalMs = 7LL * 24 * 60 * 60 * 1000;

// When the automatic check is due at `nowMs` (milliseconds since 1970-01-01 UTC), the moment
// to record for it (that one); nullopt while the last recorded check is less than
// seven days old. No recorded check counts as one at 0, so a clock set back before the
// recorded time waits until it has passed that time by seven days. A stored value that is
// not an integer raises FormatError.
std::optional<qint64> dueWeeklyVersionCheck(const PreferencesStore& prefs, qint64 nowMs);

// Records a check under "last_version_check_ts"; raises PreferencesError when the store
// cannot be written.
void recordVersionCheck(PreferencesStore& prefs, qint64 checkedAtMs);

} // namespace corvane
