/*
 * Reads one value of a holiday entry as text, giving empty text for an entry that is no JSON
 * object.
 */
#include "models/calendar_entries.h"

namespace system_management {

QString holidayText(const corvane::Json& entry, const char* key)
{
    if (!entry.is_object())
        return {};
    const auto it = entry.find(key);
    if (it == entry.end() || it->is_null())
        return {};
    if (it->is_string())
        return corvane::jsonString(*it);
    return QString::fromStdString(it->dump());
}

} // namespace system_management
