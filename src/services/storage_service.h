#pragma once

#include "core/errors.h"
#include "core/json.h"
#include "models/employee.h"
#include "models/leave_record.h"
#include "models/user_account.h"
#include "services/preferences_store.h"
#include "services/shift_flex_members.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

// A save whose database write failed after the preferences copy was written: the value
// lives in the preferences only, and reads keep giving the older database value while its
// row exists. The write-failure line has been printed already.
class PreferencesOnlyError : public corvane::Error {
public:
    using corvane::Error::Error;
};

// The one door to every configuration list and setting, the accounts, the leave records
// of the screens, and the start-up, backup, restore and clear-all steps. Static
// operations only. Values live as text in `system_config` (the copy that counts) and are
// mirrored in the preferences store; the accounts live in the preferences store only.
//
// Shapes of the JSON values (corvane::Json is nlohmann::ordered_json, so key order is kept):
//   workdays, include-holidays memory: an object of booleans;
//   holiday records, overtime records, parental-leave entitlements: an array of objects;
//   BackupData: the whole-data object of backupData().
class StorageService {
public:
    StorageService() = delete;

    // --- start-up (storage_migrations.cpp) ---
    // Opens the preferences store (an empty path: the program's own file), writes the
    // default option lists the store lacks and runs the two one-time migrations.
    static QCoro::Task<void> init(QString preferencesPath = {});
    // Only the first step of init: opens the store (tests use it for a fresh, empty store).
    static void openPreferences(QString preferencesPath = {});
    static void closePreferences();
    // The process's one preferences store; raises when it has not been opened.
    static corvane::PreferencesStore& preferences();

    // --- configuration store (storage_config.cpp) ---
    static QCoro::Task<QStringList> getDepartments();
    static QCoro::Task<QStringList> getPositions();
    static QCoro::Task<QStringList> getIdentities();
    static QCoro::Task<QStringList> getPoliticalStatus();
    static QCoro::Task<QStringList> getPoliticalStatuses(); // the same as getPoliticalStatus
    static QCoro::Task<QStringList> getLeaveTypes();        // normalised
    static QCoro::Task<void> saveDepartments(QStringList departments);
    static QCoro::Task<void> savePositions(QStringList positions);
    static QCoro::Task<void> saveIdentities(QStringList identities);
    static QCoro::Task<void> savePoliticalStatus(QStringList statuses);
    static QCoro::Task<void> saveLeaveTypes(QStringList leaveTypes); // normalised first

    // Trim (BOM and ideographic space too), drop empty texts, "调休"/"调休假"/"补休假" as
    // "补休", first occurrence wins, "丧假" last.
    static QStringList normalizeLeaveTypes(const QStringList& leaveTypes);

    static QCoro::Task<corvane::Json> getWorkdays();               // 周一..周日 to boolean
    static QCoro::Task<void> saveWorkdays(corvane::Json workdays); // every value a boolean
    static QCoro::Task<QStringList> getWorkDays();                 // custom_work_days texts
    static QCoro::Task<void> saveWorkDays(QStringList workDays);

    static QCoro::Task<corvane::Json> getHolidayRecords();
    static QCoro::Task<void> saveHolidayRecords(corvane::Json records);
    static QCoro::Task<corvane::Json> getOvertimeRecords();
    static QCoro::Task<void> saveOvertimeRecords(corvane::Json records);
    static QCoro::Task<corvane::Json> getParentalLeaveInfos(); // `active` normalised; never fails
    static QCoro::Task<void> saveParentalLeaveInfos(corvane::Json infos);

    static QCoro::Task<corvane::Json> getIncludeHolidaysMemory(); // leave type to boolean
    // Never fails: a failure is printed ("保存包含假日记忆失败: ") and the preferences copy
    // is written only after the database copy.
    static QCoro::Task<void> saveIncludeHolidaysMemory(corvane::Json memory);

    static QCoro::Task<bool> getHidePoliticalStatus();
    static QCoro::Task<void> setHidePoliticalStatus(bool hide);

    static QCoro::Task<std::optional<QString>> getCurrentUser();
    // A failed database write is printed and does not fail these two.
    static QCoro::Task<void> setCurrentUser(QString username);
    static QCoro::Task<void> clearCurrentUser();

    static QCoro::Task<QList<UserAccount>> getUserAccounts();
    static QCoro::Task<void> saveUserAccounts(QList<UserAccount> accounts);

    // Leave records, passed through to the database service.
    static QCoro::Task<QList<LeaveRecord>> getLeaveRecords();
    static QCoro::Task<void> addLeaveRecord(LeaveRecord record);
    // Gives the number of rows changed: 0 when no record has that id (deleted meanwhile).
    static QCoro::Task<int> updateLeaveRecord(LeaveRecord record,
                                              std::optional<QString> editorUsername = std::nullopt);
    static QCoro::Task<void> deleteLeaveRecord(QString id);

    // --- shift/flexible-work members (storage_shift_flex.cpp) ---
    // The stored list (shift_flex::decodeMemberList: nullopt for no list); raises the
    // database's error.
    static QCoro::Task<std::optional<QStringList>> getShiftFlexMembers();
    // A click on a member checkbox applied to the stored list: the read, the decision and
    // the write run as one job on the database worker, so members that another tab stored
    // since this one last read the list survive. Nothing is written when nothing changes;
    // a damaged stored text counts as an empty list, as a reload reads it. Gives the
    // decision with the list as stored now; raises the database's error.
    static QCoro::Task<shift_flex::ShiftFlexChange> applyShiftFlexClick(QString id, bool ticked);

    // --- whole-data backup and restore (storage_backup.cpp) ---
    static QCoro::Task<corvane::Json> backupData();
    // The compact text of backupData(), written while the records are read: what a backup
    // file holds, without a document of every record in memory.
    static QCoro::Task<QByteArray> backupDataUtf8();
    // Fails with "重复ID员工信息：..." before writing anything when employee ids exist.
    // Every section is checked first; the two tables, the settings and the accounts are
    // committed in one transaction and the preferences file written from it, a start after
    // an interruption finishing that write; a failure before the commit leaves everything
    // as it was.
    static QCoro::Task<void> restoreData(corvane::Json data);
    static QCoro::Task<void> restoreDataWithDuplicates(corvane::Json data, bool overwrite);

    // --- clearing all data (storage_clear.cpp) ---
    // All or nothing as the restore is: the database with the preferences to write, then
    // the preferences file.
    static QCoro::Task<void> clearAllData();

private:
    // Tests and the benchmark reach the steps below through this probe.
    friend class StorageServiceProbe;

    // The steps of init.
    static QCoro::Task<void> _initializeDefaultData();
    static QCoro::Task<void> _migrateLeaveRecordsToDatabase();
    static QCoro::Task<void> _migrateConfigToDatabase();

    // The steps of clearAllData.
    static void _initializePartialDefaultData(corvane::PreferencesStore& into);
    static QList<UserAccount> _resetAdminPasswordIfPresent(QList<UserAccount> accounts);
    static QString _generateSimpleSalt(const QString& username);
    // The hash of the administrator's initial password with the salt; none when the
    // installation supplies no such password.
    static std::optional<QString> _hashPasswordSimple(const QString& salt);

    static std::unique_ptr<corvane::PreferencesStore> _prefs;
};
