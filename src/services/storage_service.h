#pragma once

#include "core/clock.h"
#include "core/errors.h"
#include "core/json.h"
#include "models/data_settings.h"
#include "models/employee.h"
#include "models/leave_record.h"
#include "models/option_list_kind.h"
#include "models/user_account.h"
#include "services/initial_credentials.h"
#include "services/preferences_store.h"
#include "services/shift_flex_members.h"
#include "services/year_recount.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class DatabaseService;

// A save whose database write failed after the preferences copy was written: the value
// lives in the preferences only, and reads keep giving the older database value while its
// row exists. The write-failure line has been printed already. Never raised with a server,
// where a failed write fails the save with the database's error.
class PreferencesOnlyError : public corvane::Error {
public:
    using corvane::Error::Error;
};

// The one door to every configuration list and setting, the accounts, the leave records
// of the screens, and the start-up, backup, restore and clear-all steps: one object over
// the database service and the preferences store, which the program creates at start-up
// and hands to every tab in its services. Values live as text in `system_config` (the
// copy that counts) and are mirrored in the preferences store; the accounts live in the
// preferences store only. With a database server the values and the accounts live in
// `system_config` alone, shared by every clerk, and the preferences store keeps the desk's
// current user. Every SQL text stays below this object, in the database service.
//
// Shapes of the JSON values (corvane::Json is nlohmann::ordered_json, so key order is kept):
//   workdays, include-holidays memory: an object of booleans;
//   holiday records, overtime records, parental-leave entitlements: an array of objects;
//   BackupData: the whole-data object of backupData().
class StorageService final {
public:
    // `clock` is the program's one clock: the storage's and, handed on, the database's and the
    // accounts'.
    StorageService(DatabaseService& database, corvane::Clock clock);
    ~StorageService();
    StorageService(const StorageService&) = delete;
    StorageService& operator=(const StorageService&) = delete;

    // The database the operations work on.
    DatabaseService& database() const { return *_database; }
    // The time of what the storage stamps, the database's too; tests hand their own.
    const corvane::Clock& clock() const;
    void useClock(corvane::Clock clock);

    // --- start-up (storage_migrations.cpp) ---
    // Opens the preferences store (an empty path: the program's own file), writes the
    // default option lists the store lacks and runs the two one-time migrations.
    QCoro::Task<void> init(QString preferencesPath = {});
    // Only the first step of init: opens the store (tests use it for a fresh, empty store).
    // A file it cannot read is kept aside (see preferencesSetAside) and the store starts
    // without entries.
    void openPreferences(QString preferencesPath = {});
    void closePreferences();
    // Where the last opening kept an unreadable preferences file, and why it was unreadable.
    struct SetAside {
        QString path;
        QString reason;
    };
    std::optional<SetAside> preferencesSetAside() const { return _preferencesSetAside; }
    // The preferences store; raises when it has not been opened.
    corvane::PreferencesStore& preferences();
    // Where the built-in accounts' initial passwords come from (start-up's accounts, the
    // administrator that clearing keeps): the installation file unless another source was
    // given; an empty source restores the file.
    InitialCredentials::Source initialPasswords() const;
    void useInitialPasswords(InitialCredentials::Source source);

    // --- configuration store (storage_config.cpp) ---
    // The five option lists, one operation keyed by the list; the leave types are
    // normalised on reading and before saving.
    QCoro::Task<QStringList> getOptionList(OptionListKind kind);
    QCoro::Task<void> saveOptionList(OptionListKind kind, QStringList list);

    // Trim (BOM and ideographic space too), drop empty texts, "调休"/"调休假"/"补休假" as
    // "补休", first occurrence wins, "丧假" last.
    static QStringList normalizeLeaveTypes(const QStringList& leaveTypes);

    // The weekly pattern: 周一..周日 to boolean (every value a boolean).
    QCoro::Task<corvane::Json> getWorkdayMap();
    QCoro::Task<void> saveWorkdayMap(corvane::Json workdays);
    // The adjusted working days (custom_work_days texts).
    QCoro::Task<QStringList> getCustomWorkDays();
    QCoro::Task<void> saveCustomWorkDays(QStringList workDays);

    QCoro::Task<corvane::Json> getHolidayRecords();
    // The holiday records and the custom working days as the day count takes them: as the two
    // reads give them, a list that cannot be read empty, both database texts read in one job
    // (the count asks for them at every change of a form).
    struct CalendarSettings {
        corvane::Json holidayRecords;
        QStringList customWorkDays;
    };
    QCoro::Task<CalendarSettings> getCalendarSettings();
    QCoro::Task<void> saveHolidayRecords(corvane::Json records);
    QCoro::Task<corvane::Json> getOvertimeRecords();
    QCoro::Task<void> saveOvertimeRecords(corvane::Json records);
    QCoro::Task<corvane::Json> getParentalLeaveInfos(); // `active` normalised; never fails
    QCoro::Task<void> saveParentalLeaveInfos(corvane::Json infos);

    QCoro::Task<corvane::Json> getIncludeHolidaysMemory(); // leave type to boolean
    // Never fails: a failure is printed ("保存包含假日记忆失败: ") and the preferences copy
    // is written only after the database copy.
    QCoro::Task<void> saveIncludeHolidaysMemory(corvane::Json memory);

    QCoro::Task<bool> getHidePoliticalStatus();
    QCoro::Task<void> setHidePoliticalStatus(bool hide);

    QCoro::Task<std::optional<QString>> getCurrentUser();
    // A failed database write is printed and does not fail these two.
    QCoro::Task<void> setCurrentUser(QString username);
    QCoro::Task<void> clearCurrentUser();

    // Read from the preferences file as it is now, so that a change built on this read keeps
    // what another program stored since this one last looked.
    QCoro::Task<QList<UserAccount>> getUserAccounts();
    QCoro::Task<void> saveUserAccounts(QList<UserAccount> accounts);
    // Applies `change` to the stored accounts and stores them when it gives true; gives what
    // it gave. With a server the read, the change and the write are one transaction, so an
    // account another clerk changed meanwhile is never written back in its older form;
    // `change` then runs on the database thread and must touch nothing else.
    QCoro::Task<bool> changeUserAccounts(std::function<bool(QList<UserAccount>&)> change);

    // Leave records, passed through to the database service.
    QCoro::Task<QList<LeaveRecord>> getLeaveRecords();
    QCoro::Task<void> addLeaveRecord(LeaveRecord record);
    // Gives the number of rows changed: 0 when no record has that id (deleted meanwhile).
    QCoro::Task<int> updateLeaveRecord(LeaveRecord record,
                                       std::optional<QString> editorUsername = std::nullopt);
    QCoro::Task<void> deleteLeaveRecord(QString id);

    // An employee resigned under a new id (DatabaseService::setEmployeeResigned), then the
    // preferences copies of the entries the move changed; a failed copy is printed, the
    // database copy wins on reading. Gives the employee rows changed.
    QCoro::Task<int> setEmployeeResigned(QString oldId, QString originalId, QString newId);

    // --- shift/flexible-work members (storage_shift_flex.cpp) ---
    // The stored list (shift_flex::decodeMemberList: nullopt for no list); raises the
    // database's error.
    QCoro::Task<std::optional<QStringList>> getShiftFlexMembers();
    // The stored text as it is (none without a row), for a reader that tells a missing list
    // from a damaged one; raises the database's error.
    QCoro::Task<std::optional<QString>> getShiftFlexMembersText();
    // Stores the list as given, in place of the stored one; raises the database's error.
    QCoro::Task<void> saveShiftFlexMembers(QStringList members);
    // A click on a member checkbox applied to the stored list: the read, the decision and
    // the write run as one job on the database worker, so members that another tab stored
    // since this one last read the list survive. Nothing is written when nothing changes;
    // a damaged stored text counts as an empty list, as a reload reads it. Gives the
    // decision with the list as stored now; raises the database's error.
    QCoro::Task<shift_flex::ShiftFlexChange> applyShiftFlexClick(QString id, bool ticked);

    // --- the data settings as one whole (storage_data_settings.cpp) ---
    // The ten kinds as stored (no member list: none).
    QCoro::Task<DataSettings> getDataSettings();
    // Each kind the settings fill replaces its store, each as its own save stores it; a kind
    // left empty keeps its data. `year`'s leave records are recounted over the calendar the
    // import leaves (year_recount::recountYear). The kinds and the counts are committed in
    // one transaction and the preferences file written from it, as the restore does: a
    // failure before the commit leaves every kind and every count as it was. A count that
    // fails at a record is the outcome's failure (the import and the counts before it are
    // written); a failed write raises.
    QCoro::Task<year_recount::Outcome> importDataSettings(DataSettings settings, int year);

    // --- whole-data backup and restore (storage_backup.cpp) ---
    QCoro::Task<corvane::Json> backupData();
    // The compact text of backupData(), written while the records are read: what a backup
    // file holds, without a document of every record in memory.
    QCoro::Task<QByteArray> backupDataUtf8();
    // Fails with "重复ID员工信息：..." before writing anything when employee ids exist.
    // Every section is checked first; the two tables, the settings and the accounts are
    // committed in one transaction and the preferences file written from it, a start after
    // an interruption finishing that write; a failure before the commit leaves everything
    // as it was.
    QCoro::Task<void> restoreData(corvane::Json data);
    QCoro::Task<void> restoreDataWithDuplicates(corvane::Json data, bool overwrite);

    // --- clearing all data (storage_clear.cpp) ---
    // All or nothing as the restore is: the database with the preferences to write, then
    // the preferences file.
    QCoro::Task<void> clearAllData();

private:
    // Tests and the benchmark reach the steps below through this probe.
    friend class StorageServiceProbe;

    // The steps of init.
    QCoro::Task<void> _initializeDefaultData();
    QCoro::Task<void> _migrateLeaveRecordsToDatabase();
    QCoro::Task<void> _migrateConfigToDatabase();

    // The steps of clearAllData.
    QCoro::Task<void> _clearSharedData(); // with a server
    // The option lists as clearing leaves them, in the order they are written.
    static std::vector<std::pair<const corvane::PreferenceKey*, QStringList>> _listsAfterClearing();
    static QList<UserAccount> _resetAdminPasswordIfPresent(QList<UserAccount> accounts,
                                                           const InitialCredentials::Source& passwords,
                                                           const corvane::Clock& clock);
    static QString _generateSimpleSalt(const QString& username, const corvane::Clock& clock);
    // The hash of the administrator's initial password with the salt; none when the
    // source supplies no such password.
    static std::optional<QString> _hashPasswordSimple(const InitialCredentials::Source& passwords,
                                                      const QString& salt);

    DatabaseService* _database;
    std::unique_ptr<corvane::PreferencesStore> _prefs;
    std::optional<SetAside> _preferencesSetAside;
    InitialCredentials::Source _initialPasswords;
};
