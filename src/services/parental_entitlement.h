#pragma once

// The parental-leave entitlements of an employee: which entry applies, its window and its
// yearly days.

#include "models/parental_leave_info.h"
#include "services/own_records.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace parental_leave {

using own_records::Owner;

// The entitlement of the typed employee that is active (by id first, then by name), and
// else one of any state that has a window start (the lapsed one a late entry may use).
// The registration form takes any entry of the name; the query statistics only entries
// without an id, so that a namesake's entitlement is never shown.
enum class NameFallback { AnyEntry, OnlyEntriesWithoutId };
std::optional<ParentalLeaveInfo> activeEntitlement(const QList<ParentalLeaveInfo>& infos, const Owner& typed,
                                                   NameFallback fallback = NameFallback::AnyEntry);
// The active entitlements indexed once by id and by name, for a run that looks up many
// employees: `find` gives the entry that activeEntitlement would (id first, then name, the
// first entry in stored order), without walking the list for each.
class ActiveEntitlements {
public:
    ActiveEntitlements(const QList<ParentalLeaveInfo>& infos, NameFallback fallback = NameFallback::AnyEntry);
    const ParentalLeaveInfo* find(const Owner& typed) const;

private:
    QList<ParentalLeaveInfo> _active;
    QHash<QString, qsizetype> _byId;   // lower-cased id: first active entry
    QHash<QString, qsizetype> _byName; // lower-cased name: first active entry the fallback takes
};

std::optional<ParentalLeaveInfo> lapsedEntitlement(const QList<ParentalLeaveInfo>& infos, const Owner& typed);

struct EntitlementWindow {
    std::optional<QDate> start;
    std::optional<QDate> end;
    // The leave lies inside: its first day not before the start, its last not after the end.
    bool contains(QDate startDate, QDate endDate) const;
};
// The window start: `startDate`, or `birthDate` only when `startDate` has no value at all.
std::optional<QDate> windowStart(const ParentalLeaveInfo& info);
// The window with the stored end only (none when it does not read as a day).
EntitlementWindow storedWindow(const ParentalLeaveInfo& info);
// The window with the default end: without a readable `endDate`, three years after the
// start less one day (a start on 29 February ends on 28 February).
EntitlementWindow entitlementWindow(const ParentalLeaveInfo& info);
// The default end of a window that starts on the day: the day before the same month and
// day three years later, a day beyond its month carrying into the next (a start on
// 29 February ends on 28 February). Counted by date, so a 23-hour day changes nothing.
QDate defaultEndDate(QDate start);
// An entry is expired once the local day is past its `endDate` (read leniently, see
// corvane::parseLenientDate); an absent, blank or unreadable end never expires.
bool isParentalInfoExpired(const ParentalLeaveInfo& info, QDate today);

// The entitlement's yearly days: `quota` as text, trimmed, as a number; 0 otherwise.
double entitlementQuota(const ParentalLeaveInfo& info);

} // namespace parental_leave
