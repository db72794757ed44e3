/*
 * Finds the parental leave entry that belongs to a typed id or name and derives its date window,
 * expiry and quota from the stored texts. Lookups for active entries go through two indexes over
 * one list, the id tried before the name, while lapsed entries are searched in list order. Dates
 * stay optional throughout: a text that cannot be read becomes a missing bound, and each function
 * settles what a missing bound means.
 */
#include "services/parental_entitlement.h"
#include "services/parental_entitlement_internal.h"

#include "core/moment.h"
#include "core/text.h"

namespace parental_leave {

namespace {

// An empty typed text matches nothing, so an entry with a blank id or name is not taken for
// someone who left that field empty.
bool entitlementOf(const ParentalLeaveInfo& info, const Owner& typed, bool byId)
{
    if (byId)
        return !typed.id.isEmpty() && corvane::sameTextIgnoringCase(info.employeeId(), typed.id);
    return !typed.name.isEmpty() && corvane::sameTextIgnoringCase(info.employeeName(), typed.name);
}

} // namespace

std::optional<QDate> _parseDateStr(const QString& text)
{
    const QDate day = QDate::fromString(corvane::trimText(text), QStringLiteral("yyyy-MM-dd"));
    if (!day.isValid())
        return std::nullopt;
    return day;
}

ActiveEntitlements::ActiveEntitlements(const QList<ParentalLeaveInfo>& infos, NameFallback fallback)
{
    for (const ParentalLeaveInfo& info : infos) {
        if (!info.active())
            continue;
        // Both indexes store this position in the list of active entries, not the position in
        // infos, which also counts the skipped ones.
        const qsizetype at = _active.size();
        _active.append(info);
        const QString id = info.employeeId();
        const auto keepFirst = [at](QHash<QString, qsizetype>& index, const QString& key) {
            if (!index.contains(key))
                index.insert(key, at);
        };
        keepFirst(_byId, id.toLower());
        // In this mode an entry that carries an id can be found by that id alone, so a person of
        // the same name does not receive it.
        if (fallback == NameFallback::OnlyEntriesWithoutId && !corvane::trimText(id).isEmpty())
            continue;
        keepFirst(_byName, info.employeeName().toLower());
    }
}

const ParentalLeaveInfo* ActiveEntitlements::find(const Owner& typed) const
{
    // An id that is typed but not found does not end the search; the name is tried next.
    for (const auto& [key, index] : {std::pair{&typed.id, &_byId}, std::pair{&typed.name, &_byName}}) {
        if (key->isEmpty())
            continue;
        const auto found = index->constFind(key->toLower());
        if (found != index->cend())
            return &_active.at(*found);
    }
    return nullptr;
}

std::optional<ParentalLeaveInfo> activeEntitlement(const QList<ParentalLeaveInfo>& infos, const Owner& typed,
                                                   NameFallback fallback)
{
    const ActiveEntitlements entitlements(infos, fallback);
    const ParentalLeaveInfo* found = entitlements.find(typed);
    // The pointer leads into the local index object, so the entry is copied out before that object
    // is destroyed.
    return found ? std::optional(*found) : std::nullopt;
}

std::optional<ParentalLeaveInfo> lapsedEntitlement(const QList<ParentalLeaveInfo>& infos, const Owner& typed)
{
    for (const ParentalLeaveInfo& info : infos) {
        // The active flag is not looked at. The first entry matching by id or by name wins,
        // provided its window has a readable start.
        if ((entitlementOf(info, typed, true) || entitlementOf(info, typed, false)) && windowStart(info))
            return info;
    }
    return std::nullopt;
}

bool EntitlementWindow::contains(QDate startDate, QDate endDate) const
{
    // Both end days belong to the window, and a window lacking either bound contains nothing.
    return start && end && !(startDate < *start) && !(endDate > *end);
}

std::optional<QDate> windowStart(const ParentalLeaveInfo& info)
{
    // Only an entry without any start value falls back to the birth date; an empty start
    // text leaves the window without a start.
    return _parseDateStr(info.has("startDate") ? info.startDate() : info.birthDate());
}

EntitlementWindow storedWindow(const ParentalLeaveInfo& info)
{
    return {windowStart(info), _parseDateStr(info.endDate())};
}

EntitlementWindow entitlementWindow(const ParentalLeaveInfo& info)
{
    EntitlementWindow window = storedWindow(info);
    // A readable stored end takes precedence; an empty or unreadable one is replaced by the
    // default when the start is known.
    if (!window.end && window.start)
        window.end = defaultEndDate(*window.start);
    return window;
}

QDate defaultEndDate(QDate start)
{
    // Counted from the first of the month, so that 29 February rolls over to 1 March.
    return QDate(start.year() + 3, start.month(), 1).addDays(start.day() - 1).addDays(-1);
}

bool isParentalInfoExpired(const ParentalLeaveInfo& info, QDate today)
{
    // Expired when the moment is past 23:59:59.999 of the end day: the day after it has begun.
    const std::optional<QDate> end = corvane::parseLenientDate(info.endDate());
    // Only the stored end counts here, not the default one, so an entry without a readable end
    // does not expire.
    return end && today > *end;
}

double entitlementQuota(const ParentalLeaveInfo& info)
{
    return corvane::parseReal(info.quota()).value_or(0); // the reader trims
}

} // namespace parental_leave
