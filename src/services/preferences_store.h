#pragma once

#include "core/errors.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QSettings;

namespace corvane {

// The kind of value an entry holds; each key has exactly one.
enum class PreferenceKind { Text, TextList, Boolean, Integer };

struct PreferenceKey {
    const char* name;
    PreferenceKind kind;
};

// Every key of the preferences store, spelled once. What a read gives when nothing is
// stored is decided by the reader (StorageService), not here: the store tells "absent"
// apart from every stored value, the empty list and "" included.
namespace prefs {
inline constexpr PreferenceKey departments{"departments", PreferenceKind::TextList};
inline constexpr PreferenceKey positions{"positions", PreferenceKind::TextList};
inline constexpr PreferenceKey identities{"identities", PreferenceKind::TextList};
inline constexpr PreferenceKey politicalStatus{"political_status", PreferenceKind::TextList};
inline constexpr PreferenceKey leaveTypes{"leave_types", PreferenceKind::TextList};
inline constexpr PreferenceKey workdays{"workdays", PreferenceKind::Text};                // JSON object
inline constexpr PreferenceKey customWorkDays{"custom_work_days", PreferenceKind::Text};  // JSON array
inline constexpr PreferenceKey holidayRecords{"holiday_records", PreferenceKind::Text};   // JSON array
inline constexpr PreferenceKey overtimeRecords{"overtime_records", PreferenceKind::Text}; // JSON array
inline constexpr PreferenceKey parentalLeaveInfos{"parental_leave_infos", PreferenceKind::Text};
inline constexpr PreferenceKey includeHolidaysMemory{"include_holidays_memory", PreferenceKind::Text};
inline constexpr PreferenceKey hidePoliticalStatus{"hide_political_status", PreferenceKind::Boolean};
inline constexpr PreferenceKey currentUser{"current_user", PreferenceKind::Text};
inline constexpr PreferenceKey userAccounts{"user_accounts", PreferenceKind::Text}; // JSON array
inline constexpr PreferenceKey leaveRecordsMigrated{"leave_records_migrated", PreferenceKind::Boolean};
inline constexpr PreferenceKey configMigrated{"config_migrated", PreferenceKind::Boolean};
inline constexpr PreferenceKey legacyLeaveRecords{"leave_records", PreferenceKind::Text}; // JSON array
// Legacy leave records the database refused, kept as their original JSON objects.
inline constexpr PreferenceKey unmigratedLeaveRecords{"leave_records_unmigrated", PreferenceKind::Text};
inline constexpr PreferenceKey savedUsername{"saved_username", PreferenceKind::Text};
inline constexpr PreferenceKey lastVersionCheckTs{"last_version_check_ts", PreferenceKind::Integer};
} // namespace prefs

// A write that did not reach the preferences file. The store's memory matches the file
// again when it is raised.
class PreferencesError : public Error {
public:
    using Error::Error;
};

// The typed preferences store over one INI file. Every write is synced and checked; a
// failed sync puts the entry back as it was, reopens the file and raises PreferencesError.
// Reads of a value of the wrong form raise FormatError naming the key.
class PreferencesStore {
public:
    // One raw entry as QSettings holds it; a snapshot restores entries exactly.
    using Snapshot = std::vector<std::pair<QString, QVariant>>;

    explicit PreferencesStore(QString filePath);
    ~PreferencesStore();
    PreferencesStore(const PreferencesStore&) = delete;
    PreferencesStore& operator=(const PreferencesStore&) = delete;

    // The program's store: a fixed file in the user's application configuration folder.
    static QString defaultFilePath();
    QString filePath() const { return _filePath; }

    bool contains(const PreferenceKey& key) const;

    // Takes in what another program wrote to the file since this store last read or wrote
    // it. Reads otherwise give the values as they were then, and a write of a value built
    // from such a read would put the older value back.
    void reread();

    std::optional<QString> getText(const PreferenceKey& key) const;
    std::optional<QStringList> getTextList(const PreferenceKey& key) const;
    std::optional<bool> getBoolean(const PreferenceKey& key) const;
    std::optional<qint64> getInteger(const PreferenceKey& key) const;

    void setText(const PreferenceKey& key, const QString& value);
    void setTextList(const PreferenceKey& key, const QStringList& value);
    void setBoolean(const PreferenceKey& key, bool value);
    void setInteger(const PreferenceKey& key, qint64 value);

    void remove(const PreferenceKey& key);
    // Removes every entry of the store.
    void clear();

    // Every entry, raw, and putting such a copy back (replacing every entry).
    Snapshot snapshot() const;
    void restore(const Snapshot& entries);

    // Changes of entries by name, raw: a value to set, or none to remove.
    using Changes = std::vector<std::pair<QString, std::optional<QVariant>>>;
    // The changes `writes` makes through the typed setters and remove(), recorded instead
    // of made (reads still see the file).
    Changes record(const std::function<void(PreferencesStore&)>& writes);
    // Makes the changes in one write of the file, after removing every entry when
    // `replaceAll`: the file holds all of them or none.
    void apply(const Changes& changes, bool replaceAll);

private:
    QVariant raw(const PreferenceKey& key) const;
    void checkKind(const PreferenceKey& key, PreferenceKind kind) const;
    void setRaw(const PreferenceKey& key, const QVariant& value);
    // Applies a change to the touched entries, syncs, and on failure puts them back in
    // memory, reopens and raises.
    void write(const QStringList& touched, const std::function<void(QSettings&)>& change);
    void reopen();

    QString _filePath;
    std::unique_ptr<QSettings> _settings;
    Changes* _recording = nullptr;
};

} // namespace corvane
