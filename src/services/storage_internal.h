#pragma once

// Helpers shared by the storage service's source files (not part of its interface).

#include "core/clock.h"
#include "core/json.h"
#include "core/row.h"
#include "models/option_list_kind.h"
#include "models/user_account.h"
#include "services/preferences_store.h"
#include "services/year_recount.h"

#include <QCoroTask>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class DatabaseService;
class QSqlDatabase;
class StorageService;

namespace corvane::storage {

// The JSON shape a configuration value must have.
enum class Shape {
    TextArray,   // option lists, custom working days
    ObjectArray, // holiday records, overtime records, parental-leave entitlements
    Object,      // include-holidays memory (values adjusted on reading)
    BoolObject,  // workdays: every value a boolean
};

// Raises TypeError naming the key when the value is not of the shape.
void checkShape(const Json& value, Shape shape, const QString& key);

// Whether the preferences store mirrors the values and holds the accounts: with the file
// only. With a server they live in the database alone.
bool mirrorsValues(const DatabaseService& database);

// The accounts' JSON text as the preferences store and `system_config` hold it; a missing
// creation time reads as `clock`'s present moment.
QList<UserAccount> decodeAccounts(const QString& text, const Clock& clock);
QString encodeAccounts(const QList<UserAccount>& accounts);
// The accounts stored in system_config (inside a job); none when there is no row.
QList<UserAccount> storedAccounts(const QSqlDatabase& db, const Clock& clock);

// The database text of a key; none when the row is absent or reading fails (then the
// failure line and the error's text are printed, and with a server the error is raised).
QCoro::Task<std::optional<QString>> readDatabaseText(DatabaseService& database, QString key,
                                                     QString failureLine);

// A database text decoded and checked, as readDatabaseJson does after reading it.
std::optional<Json> decodeDatabaseJson(const std::optional<QString>& text, const QString& key, Shape shape,
                                       const QString& failureLine);

// The database copy of a key decoded and checked: none when the row is absent or "", or
// when reading, decoding or the shape fails (then the failure line and the error's text
// are printed).
QCoro::Task<std::optional<Json>> readDatabaseJson(DatabaseService& database, QString key, Shape shape,
                                                  QString failureLine);

// --- the writes of settings ---

// The write of one key as its save makes it: its system_config text (none for the accounts
// with the file, which live in the preferences store only) and its preferences write (none
// for a value kept in system_config alone).
struct SettingWrite {
    QString key;
    std::optional<QString> databaseText;
    std::function<void(PreferencesStore&)> writePreferences;
};

// Several saves made all at once or not at all (a restore, clear-all, the data-settings
// import, the holiday save): each write built by the builder its own save uses, then
// committed together.
using SettingWrites = std::vector<SettingWrite>;

SettingWrite optionListWrite(OptionListKind kind, QStringList list); // leave types normalised
// Raises TypeError naming the key when the value is not of the shape.
SettingWrite jsonTextWrite(const PreferenceKey& key, const Json& value, Shape shape);
SettingWrite customWorkDaysWrite(const QStringList& workDays);
SettingWrite hidePoliticalStatusWrite(bool hide);
SettingWrite accountsWrite(const QList<UserAccount>& accounts, bool mirrored);
SettingWrite shiftFlexMembersWrite(const QStringList& members);

// Writes the database copy (a failure is printed as failureLine + error), then the
// preferences copy (a failure reaches the caller). Raises PreferencesOnlyError when only the
// preferences copy was written. With a server only the database copy is written, and its
// failure is raised.
QCoro::Task<void> writeBoth(StorageService& storage, SettingWrite write, QString failureLine);

// Gathered writes as one transaction takes them: their key-value rows and, with the file,
// the row of their preferences changes (pendingPreferencesText), which
// finishPendingPreferences writes to the file after the commit. Raises PreferencesError
// when the preferences file cannot be written now, before anything is written.
struct SettingCommit {
    std::vector<std::pair<QString, QString>> configRows;
    std::optional<QString> pending;
    // The preferences file for `pending`, staged: only its rename is left after the commit.
    std::optional<PreferencesStore::Staged> staged;
};
SettingCommit settingCommit(StorageService& storage, const SettingWrites& writes);

// The writes and the recount of `year` over the calendar they leave (`holidayRecords` when
// they replace the stored ones) in one transaction, then the preferences file from it, as
// year_recount::saveHolidaysAndRecount describes. Defined beside the recount.
QCoro::Task<year_recount::Outcome> commitWithRecount(StorageService& storage, SettingWrites writes,
                                                     std::optional<Json> holidayRecords, int year);

// The start-up default that clearing all data writes again, beside the leave types'
// (leave_types::defaultLeaveTypes).
QStringList defaultPoliticalStatuses();

// --- restore ---

// How a restore treats employees whose ids are stored already.
enum class Duplicates { Refuse, Keep, Overwrite };

// One element of a restored table section, checked and ready to be written.
struct PreparedRow {
    Json element;       // its keys name columns of the table
    qsizetype position; // 1-based place in the section
    QVariant storedId;  // the `id` as SQLite stores it (null when none)
};

// The table sections of a restore, checked and ready for the one transaction.
struct TablePlan {
    std::optional<std::vector<PreparedRow>> employees;
    std::optional<std::vector<PreparedRow>> leaveRecords;
    // Every leave record has its own id, none twice (of two with one id the later alone is
    // kept, as replacing would keep it): plain inserts store them, the fastest way.
    bool leaveRecordIdsDistinct = false;
    Duplicates mode = Duplicates::Refuse;
};

// Refuses (or, keeping, drops) the employees whose ids are stored, then checks every
// element of `employees` and `leaveRecords`, consuming them from `data`. Raises with the
// element and key of the first fault.
TablePlan prepareTables(Json& data, Duplicates mode, const QSet<QString>& storedIds, const Clock& clock);
// Replaces both tables and writes the key-value rows (key, text) of system_config in one
// transaction; a failure leaves everything as it was. Every fault of an element is found by
// prepareTables; what fails here is the database.
QCoro::Task<void> replaceTables(DatabaseService& database, std::shared_ptr<const TablePlan> plan,
                                std::vector<std::pair<QString, QString>> configRows = {});

// --- preferences committed with the database (storage_pending.cpp) ---

// The row's text for those changes.
QString pendingPreferencesText(const PreferencesStore::Changes& changes, bool replaceAll);
// Writes the committed changes to the file in one write, then removes the row. `staged`:
// the file as staged for them before the commit, which only needs putting in place.
QCoro::Task<void> finishPendingPreferences(DatabaseService& database, PreferencesStore& store, QString text,
                                           std::optional<PreferencesStore::Staged> staged = {});
// At start-up: finishes what a stopped restore or clear-all committed. A failure is printed;
// the row stays for the next start.
QCoro::Task<void> completePendingPreferences(DatabaseService& database, PreferencesStore& store);
// The file for the changes, staged before the database commits, so that a disk that cannot
// take it refuses the whole operation while nothing has changed (PreferencesError).
PreferencesStore::Staged stagePendingPreferences(const DatabaseService& database, PreferencesStore& store,
                                                 const PreferencesStore::Changes& changes, bool replaceAll);

// "周一" .. "周五" true, "周六" and "周日" false.
Json defaultWorkdays();

} // namespace corvane::storage
