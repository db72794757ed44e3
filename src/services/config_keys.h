#pragma once

// Every key of the key-value table `system_config`, spelled once. The keys that the
// preferences store mirrors carry the name of their preferences key (corvane::prefs); the
// ones below live in the database only.

#include "services/preferences_store.h"

#include <QString>

namespace corvane::config {

// The name under which a mirrored value is kept in system_config.
inline QString keyOf(const PreferenceKey& key)
{
    return QString::fromLatin1(key.name);
}

// JSON array of the employee ids on shift or flexible work.
inline const QString shiftFlexMembers = QStringLiteral("shiftFlexMembers");
// The schema's version as the structure check and the upgrades record it.
inline const QString databaseVersion = QStringLiteral("database_version");
// The preferences changes a restore or clear-all committed and has yet to write to the
// preferences file (storage_pending.cpp); absent when none is pending.
inline const QString pendingPreferences = QStringLiteral("pending_preferences");
// Written with the defaults of a new file; read by nothing.
inline const QString defaultUsername = QStringLiteral("default_username");

} // namespace corvane::config
