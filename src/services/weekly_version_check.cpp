/*
 * Decides from one stored timestamp whether the automatic check is due; asking records nothing, so
 * the caller must pass the moment to recordVersionCheck itself.
 */
#include "services/weekly_version_check.h"

#include "services/preferences_store.h"

namespace corvane {

std::optional<qint64> dueWeeklyVersionCheck(const PreferencesStore& prefs, qint64 now)
{
    const qint64 last = prefs.getInteger(prefs::lastVersionCheckTs).value_or(0);
    // Exactly seven days already counts as due.
    if (now - last >= weeklyVersionCheckIntervalMs)
        return now;
    return std::nullopt;
}

void recordVersionCheck(PreferencesStore& prefs, qint64 checkedAtMs)
{
    prefs.setInteger(prefs::lastVersionCheckTs, checkedAtMs);
}

} // namespace corvane
