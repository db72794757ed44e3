#pragma once

#include "core/errors.h"

#include <QDateTime>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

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

// A write that did not reach the preferences file; the file and the store's memory are as
// they were before it.
class PreferencesError : public Error {
public:
    using Error::Error;
};

class FileWriter;
class StagedFile;

// The typed preferences store over one INI file, in the form QSettings reads and writes.
// The store keeps the entries in memory and writes each change as a safe save of the whole
// file (a staged file, every write checked, synced, then renamed over the old one): a write
// that fails raises PreferencesError with the system's reason and changes nothing. Reads of
// a value of the wrong form raise FormatError naming the key.
class PreferencesStore {
public:
    // One raw entry as QSettings holds it; a snapshot restores entries exactly.
    using Snapshot = std::vector<std::pair<QString, QVariant>>;
    // Changes of entries by name, raw: a value to set, or none to remove.
    using Changes = std::vector<std::pair<QString, std::optional<QVariant>>>;

    // The file's new content for some changes, staged beside it but not yet in place.
    class Staged {
    public:
        Staged(Staged&&) noexcept;
        Staged& operator=(Staged&&) noexcept;
        ~Staged();

    private:
        friend class PreferencesStore;
        Staged() = default;
        Changes _changes;
        bool _replaceAll = false;
        quint64 _generation = 0; // the store's generation it was staged from
        QMap<QString, QVariant> _entries;
        std::unique_ptr<StagedFile> _file;
    };

    // `writer` makes the system calls of each write (none: the plain ones).
    explicit PreferencesStore(QString filePath, std::shared_ptr<FileWriter> writer = {});
    ~PreferencesStore();
    PreferencesStore(const PreferencesStore&) = delete;
    PreferencesStore& operator=(const PreferencesStore&) = delete;

    // The program's store: a fixed file in the user's application configuration folder.
    static QString defaultFilePath();
    QString filePath() const { return _filePath; }

    // Why the file could not be read when the store opened it (it could not be opened, is
    // malformed, or ends in the middle of a line, as a write cut short leaves it); none when
    // it was read or is absent.
    std::optional<QString> unreadable() const { return _unreadable; }
    // Keeps an unreadable file under "<name>.unreadable-<yyyyMMdd-HHmmss>" beside it (the
    // time `at`) and goes on without entries, as at a first start; gives the kept file's
    // path. Raises PreferencesError when the file cannot be moved.
    QString setAside(const QDateTime& at);

    // The system calls of later writes.
    void useWriter(std::shared_ptr<FileWriter> writer);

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

    // The changes `writes` makes through the typed setters and remove(), recorded instead
    // of made (reads still see the file).
    Changes record(const std::function<void(PreferencesStore&)>& writes);
    // Makes the changes in one write of the file, after removing every entry when
    // `replaceAll`: the file holds all of them or none.
    void apply(const Changes& changes, bool replaceAll);
    // apply() in two steps, for a write that must not fail after another store commits:
    // stage() writes and syncs the whole new file (every failure of a full disk is met
    // here), commit() only puts it in place. A store written in between is staged again.
    Staged stage(const Changes& changes, bool replaceAll);
    void commit(Staged staged);

private:
    using Entries = QMap<QString, QVariant>;

    QVariant raw(const PreferenceKey& key) const;
    void checkKind(const PreferenceKey& key, PreferenceKind kind) const;
    void setRaw(const PreferenceKey& key, const QVariant& value);
    Entries changed(const Changes& changes, bool replaceAll) const;
    std::unique_ptr<StagedFile> stageFile(const Entries& entries) const;
    // Writes the entries as the whole file; on success they are the store's.
    void write(Entries entries);
    void take(Entries entries);
    void load();

    QString _filePath;
    std::shared_ptr<FileWriter> _writer;
    Entries _entries;
    std::optional<QString> _unreadable;
    // What the entries were last read from or written as: size, time and file identity.
    QByteArray _stamp;
    quint64 _generation = 0;
    Changes* _recording = nullptr;
};

} // namespace corvane
