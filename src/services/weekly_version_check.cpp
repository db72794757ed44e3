#include "services/weekly_version_check.h"

#include "core/clock.h"
#include "services/preferences_store.h"

namespace corvane {

std::optional<qint64> dueWeeklyVersionCheck(const PreferencesStore& prefs)
{
    const qint64 now = Clock::currentMsecsSinceEpoch();
    const qint64 last = prefs.getInteger(prefs::lastVersionCheckTs).value_or(0);
    if (now - last >= weeklyVersionCheckIntervalMs)
        return now;
    return std::nullopt;
}

void recordVersionCheck(PreferencesStore& prefs, qint64 checkedAtMs)
{
    prefs.setInteger(prefs::lastVersionCheckTs, checkedAtMs);
}

} // namespace corvane
