/*
 * Exports, imports and clears three kinds of data, each as a coroutine that waits on the stores,
 * the dialogs and a worker thread. Exports read the store and pass an encoder to _saveExportFile;
 * imports parse the file on a worker thread, write the store and then announce the change. The
 * clears share _clearKind, which takes one function that prepares the backup and one that removes
 * the data. Because the widget can be closed during a wait, the code works on store references and
 * local copies, and checks a QPointer before it touches the object or emits a signal.
 */
#include "widgets/system_management/data_file_actions.h"

#include "core/console.h"
#include "core/errors.h"
#include "core/file_io.h"
#include "core/off_ui_thread.h"
#include "core/sql.h"
#include "exchange/data_settings_csv.h"
#include "exchange/leave_record_csv.h"
#include "exchange/personnel_csv.h"
#include "services/database_service.h"
#include "services/storage_service.h"
#include "utils/dialog_await.h"
#include "widgets/busy_guard.h"
#include "widgets/system_management/holiday_calendar_editor.h"
#include "widgets/system_management/parental_leave_editor.h"
#include "widgets/system_management/whole_data_dialogs.h"
#include "widgets/yes_no_dialog.h"

#include <QPointer>

#include <memory>

using namespace system_management;

namespace {

// The choosers take the extension without a dot, while the automatic backup in _clearKind is given
// it with one.
const QString kCsv = QStringLiteral("csv");

// Reads the employees now and returns a function that encodes them later on the worker thread. The
// list sits behind a shared pointer, so copying that function does not copy the employees. The
// clock is unused but belongs to the signature that _clearKind expects.
QCoro::Task<std::function<QByteArray()>> personnelBackup(StorageService& storage, corvane::Clock)
{
    auto employees = std::make_shared<QList<Employee>>(co_await storage.database().getAllEmployees());
    co_return [employees] { return personnelCsv(*employees); };
}

QCoro::Task<std::function<QByteArray()>> leaveRecordBackup(StorageService& storage, corvane::Clock clock)
{
    auto records = std::make_shared<QList<LeaveRecord>>(co_await storage.getLeaveRecords());
    // The encoder needs a current time, so one is fixed here and the worker thread never asks the
    // clock.
    const QDateTime now = clock.now().dateTime();
    co_return [records, now] { return leaveRecordCsv(*records, now); };
}

// Gives the database call the shape of function that _clearKind takes; the returned count is not
// used there.
QCoro::Task<int> deleteEmployees(StorageService& storage)
{
    co_return co_await storage.database().deleteAllEmployees();
}

QCoro::Task<int> deleteLeaveRecords(StorageService& storage)
{
    co_return co_await storage.database().deleteAllLeaveRecords();
}

QCoro::Task<std::function<QByteArray()>> dataSettingsBackup(StorageService& storage, corvane::Clock)
{
    auto settings = std::make_shared<DataSettings>(co_await storage.getDataSettings());
    // The backup asks for the Backup form of the file, whereas exportDataSettings asks for the
    // Export form.
    co_return [settings] { return dataSettingsCsv(*settings, DataSettingsForm::Backup); };
}

// The seven stores the clear empties; the weekly pattern, members, overtime and parental
// entitlements stay.
QCoro::Task<int> emptySettingsStores(StorageService& storage)
{
    // The stores are emptied one after another. An exception from one skips those after it and
    // reaches _clearKind, which reports the failure.
    for (const OptionListKind kind : kOptionListKinds)
        co_await storage.saveOptionList(kind, {});
    co_await storage.saveWorkdayMap(corvane::Json::object());
    co_await storage.saveHolidayRecords(corvane::Json::array());
    // No rows are counted here; the value only satisfies the signature shared with the other
    // removal functions.
    co_return 0;
}

} // namespace

DataFileActions::DataFileActions(TabServices services, DataActionHost host)
    : DataActionSteps(std::move(services), host)
{
}

// ---- personnel ----

QCoro::Task<void> DataFileActions::exportPersonnelInfo()
{
    // The stores outlive this widget, which may be gone after any wait below.
    DatabaseService& database = *_services.database;
    QPointer<DataFileActions> self(this);
    // The actions stay busy from the first read until the coroutine ends, which includes the time
    // the save dialog is open.
    BusyGuard busy(this, _busyMark());
    try {
        auto employees = std::make_shared<QList<Employee>>(co_await database.getAllEmployees());
        // An empty store is first filled with the default employees and read again, so this export
        // can write to the database. The second emptiness test below covers a store that still
        // gives nothing.
        if (employees->isEmpty()) {
            co_await database.insertDefaultEmployees();
            *employees = co_await database.getAllEmployees();
        }
        // One check after both reads is enough, because up to here only the database reference and
        // the local list were used.
        if (!self)
            co_return;
        if (employees->isEmpty()) {
            emit messageRequested(QStringLiteral("数据库中确实没有员工数据可导出"), false);
            co_return;
        }
        // The path is taken as the chooser gives it.
        const std::optional<QString> path =
            co_await _saveExportFile(personnelCsvFileName(_services.clock.now().dateTime()),
                                     [employees] { return personnelCsv(*employees); }, {{}, {}, false});
        // No path means that the user cancelled, which _saveExportFile has already reported, or
        // that the widget is gone; neither needs a message here.
        if (self && path)
            emit messageRequested(QStringLiteral("人员信息导出成功") + *path + QStringLiteral("共") +
                                      QString::number(employees->size()) + QStringLiteral("条记录"),
                                  true);
    } catch (const std::exception& error) {
        if (self)
            emit messageRequested(QStringLiteral("导出失败") + corvane::errorText(error), false);
    }
}

QCoro::Task<void> DataFileActions::importPersonnelInfo()
{
    // The stores outlive this widget, which may be gone after any wait below.
    DatabaseService& database = *_services.database;
    QPointer<DataFileActions> self(this);
    const std::optional<QString> path = co_await _chooseImportFile(QString(), kCsv);
    if (!self || !path)
        co_return;
    // Busy begins only once a file is chosen, so the open dialog alone does not mark the actions
    // as running.
    BusyGuard busy(this, _busyMark());
    try {
        const QString source = *path;
        // Reading and parsing both happen on the worker thread. The date is captured beforehand,
        // so the worker does not touch this object.
        auto outcome = co_await offUiThread([source, today = _services.clock.today()] {
            return std::make_shared<PersonnelCsvOutcome>(
                readPersonnelCsv(corvane::readWholeFile(source), today));
        });
        if (!self)
            co_return;
        if (outcome->refusal) {
            emit messageRequested(*outcome->refusal, false);
            co_return;
        }
        // The stored employees are read after the parse, so the comparison uses the state of the
        // database just before the user is asked.
        auto stored = std::make_shared<QList<Employee>>(co_await database.getAllEmployees());
        auto split = co_await offUiThread([outcome, stored] {
            return std::make_shared<PersonnelSplit>(splitByStoredIds(outcome->employees, *stored));
        });
        if (!self)
            co_return;
        // The suffix stays empty unless the user had to decide about duplicates, and then tells
        // which choice was carried out.
        QString suffix;
        QList<Employee> toWrite;
        if (split->duplicates.isEmpty()) {
            toWrite = std::move(outcome->employees);
        } else {
            const int choice = co_await openAndAwait(
                new DuplicatesDialog(duplicateEmployeesText(split->duplicates), _host.widget));
            if (!self)
                co_return;
            // For a file of three employees of whom two are already stored, keeping writes the one
            // new employee and reports 1, while overwriting hands over all three and reports 3.
            // Any other result of the dialog, such as closing it, cancels the import before a
            // write.
            if (choice == DuplicatesDialog::KeepExisting) {
                // When every employee in the file is a duplicate, keeping the stored ones leaves
                // nothing to write, and the user is told so instead of seeing an import of 0.
                if (split->fresh.isEmpty()) {
                    emit messageRequested(QStringLiteral("没有非重复ID的员工数据可导入"), false);
                    co_return;
                }
                toWrite = std::move(split->fresh);
                suffix = QStringLiteral("（保留原有数据）");
            } else if (choice == DuplicatesDialog::Overwrite) {
                toWrite = std::move(outcome->employees);
                suffix = QStringLiteral("（覆盖原有数据）");
            } else {
                emit messageRequested(QStringLiteral("导入已取消"), false);
                co_return;
            }
        }
        // The count is taken before the list is moved into the database call, since a moved-from
        // list can no longer be relied on for its size.
        const qsizetype count = toWrite.size();
        co_await database.batchInsertEmployees(std::move(toWrite));
        if (!self)
            co_return;
        emit messageRequested(QStringLiteral("成功导入 ") + QString::number(count) +
                                  QStringLiteral(" 条人员信息") + suffix,
                              true);
        emit dataChanged();
    } catch (const std::exception& error) {
        if (self)
            emit messageRequested(QStringLiteral("导入失败") + corvane::errorText(error), false);
    }
}

QCoro::Task<void> DataFileActions::clearEmployees()
{
    // The texts follow the field order of KindClearTexts: title, question, backup prefix, backup
    // failure, success, failure. The last field is left at its default, so all tabs are refreshed
    // after this clear.
    co_await _clearKind(
        {QStringLiteral("清空人员信息"),
         QStringLiteral("此操作将删除所有员工信息，但不会删除请休假记录。\n此操作不可恢复，是否继续？"),
         QStringLiteral("人员信息_"), QStringLiteral("自动备份人员信息失败: "),
         QStringLiteral("人员信息已清空"), QStringLiteral("清空人员信息失败：")},
        &personnelBackup, &deleteEmployees);
}

// ---- leave records ----

QCoro::Task<void> DataFileActions::exportLeaveRecords()
{
    // The stores outlive this widget, which may be gone after any wait below.
    StorageService& storage = *_services.storage;
    QPointer<DataFileActions> self(this);
    BusyGuard busy(this, _busyMark());
    try {
        auto records = std::make_shared<QList<LeaveRecord>>(co_await storage.getLeaveRecords());
        if (!self)
            co_return;
        // Unlike the personnel export, an empty store is not filled first; the export ends before
        // a save dialog opens.
        if (records->isEmpty()) {
            emit messageRequested(QStringLiteral("没有请休假记录可导出"), false);
            co_return;
        }
        // The same time names the file and goes into its contents, so the two agree even if the
        // dialog stays open for long.
        const QDateTime now = _services.clock.now().dateTime();
        const std::optional<QString> path = co_await _saveExportFile(
            leaveRecordCsvFileName(now), [records, now] { return leaveRecordCsv(*records, now); });
        if (self && path)
            emit messageRequested(QStringLiteral("请休假记录导出成功") + *path, true);
    } catch (const std::exception& error) {
        if (self)
            emit messageRequested(QStringLiteral("导出失败") + corvane::errorText(error), false);
    }
}

QCoro::Task<void> DataFileActions::importLeaveRecords()
{
    // The stores outlive this widget, which may be gone after any wait below.
    DatabaseService& database = *_services.database;
    // The clock is copied because it is read again after waits during which this object may be
    // destroyed.
    const corvane::Clock clock = _services.clock;
    QPointer<DataFileActions> self(this);
    BusyGuard busy(this, _busyMark());
    try {
        // The chooser is called directly because _chooseImportFile returns nothing for a failure
        // as well as for a cancel. Here a cancel has its own message, which would otherwise follow
        // the banner of a failed chooser too.
        const std::optional<QString> path = co_await _services.fileChooser->chooseOpenFile(
            _host.widget, QStringLiteral("选择要导入的请休假记录文件"), kCsv);
        if (!self)
            co_return;
        if (!path) {
            emit messageRequested(QStringLiteral("导入已取消"), false);
            co_return;
        }
        const QString source = *path;
        auto bytes = std::make_shared<QByteArray>(
            co_await offUiThread([source] { return corvane::readWholeFile(source); }));
        // The parser receives the stored records along with the file, so they must be loaded
        // before it starts.
        auto stored = std::make_shared<QList<LeaveRecord>>(co_await database.getAllLeaveRecords());
        const corvane::Moment now = clock.now();
        auto outcome = co_await offUiThread([bytes, stored, now] {
            return std::make_shared<LeaveRecordCsvOutcome>(readLeaveRecordCsv(*bytes, *stored, now));
        });
        // Lets go of the stored records once the parser is done with them, so a long list is not
        // held during the writes.
        stored.reset();
        if (!self)
            co_return;
        if (outcome->refusal) {
            emit messageRequested(*outcome->refusal, false);
            co_return;
        }
        qsizetype inserted = 0;
        // A file without usable records skips the writes but still reaches the result message,
        // which carries the errors found while parsing.
        if (!outcome->records.isEmpty()) {
            // The error text is carried out of the handler because co_await is not allowed inside
            // a catch block, and the fallback below has to wait for each insert.
            std::optional<QString> batchError;
            try {
                co_await database.batchInsertLeaveRecords(outcome->records);
                // The count is set only after the batch succeeds; after a failure it is still 0,
                // and the single inserts count from there.
                inserted = outcome->records.size();
            } catch (const std::exception& error) {
                batchError = corvane::errorText(error);
            }
            if (batchError) {
                // The batch is all or nothing: each record is tried alone.
                corvane::consoleLine(QStringLiteral("批量插入失败，尝试逐个插入: ") + *batchError);
                // A store that takes no write (read-only, full disk) fails every row alike:
                // the import stops there and says why once.
                std::optional<QString> unwritable;
                // The const view keeps the loop from detaching, and so copying, the shared list.
                for (const LeaveRecord& record : std::as_const(outcome->records)) {
                    try {
                        co_await database.insertLeaveRecord(record);
                        // Counts single successes, so with five records and an unwritable store at
                        // the third, the count is 2, the message ends with （已导入 2 条）, and the
                        // fourth and fifth are not tried.
                        ++inserted;
                    } catch (const corvane::StoreUnwritableError& error) {
                        // This handler stands before the general one so that the error ends the
                        // loop instead of being listed as the fault of one record.
                        unwritable = corvane::errorText(error);
                        break;
                    } catch (const std::exception& error) {
                        // A record that fails for its own reasons is noted beside the parsing
                        // errors, and the loop goes on with the next.
                        outcome->errors.append(QStringLiteral("记录插入失败: ") + corvane::errorText(error));
                    }
                }
                if (unwritable) {
                    if (self)
                        emit messageRequested(
                            QStringLiteral("导入中止，数据库无法写入: ") + *unwritable +
                                (inserted > 0 ? QStringLiteral("（已导入 %1 条）").arg(inserted) : QString()),
                            false);
                    // Records written before the stop remain in the database, so the other tabs
                    // still have to be told.
                    if (self && inserted > 0)
                        emit dataChanged();
                    co_return;
                }
            }
        }
        if (!self)
            co_return;
        // The banner counts as a success as soon as one record went in, even with errors beside
        // it. With none inserted it is shown as a failure and no change is announced.
        emit messageRequested(leaveImportResultText(inserted, outcome->errors), inserted > 0);
        if (inserted > 0)
            emit dataChanged();
    } catch (const std::exception& error) {
        if (self)
            emit messageRequested(QStringLiteral("导入失败") + corvane::errorText(error), false);
    }
}

QCoro::Task<void> DataFileActions::clearLeaveRecords()
{
    // The backup and removal functions must belong to the same kind, because _clearKind cannot
    // check that what it saves is what it deletes.
    co_await _clearKind(
        {QStringLiteral("清空请休假记录"),
         QStringLiteral("此操作将删除所有请休假记录，但不会删除人员信息。\n此操作不可恢复，是否继续？"),
         QStringLiteral("请休假记录_"), QStringLiteral("自动备份请休假记录失败: "),
         QStringLiteral("请休假记录已清空"), QStringLiteral("清空请休假记录失败：")},
        &leaveRecordBackup, &deleteLeaveRecords);
}

// ---- data settings ----

QCoro::Task<void> DataFileActions::exportDataSettings()
{
    // The stores outlive this widget, which may be gone after any wait below.
    StorageService& storage = *_services.storage;
    QPointer<DataFileActions> self(this);
    BusyGuard busy(this, _busyMark());
    try {
        // No emptiness test follows, so settings without entries are still exported.
        auto settings = std::make_shared<DataSettings>(co_await storage.getDataSettings());
        if (!self)
            co_return;
        // The settings are shared with the encoder, which runs on the worker thread after the user
        // has chosen a path.
        const std::optional<QString> path =
            co_await _saveExportFile(dataSettingsCsvFileName(_services.clock.now().dateTime()), [settings] {
                return dataSettingsCsv(*settings, DataSettingsForm::Export);
            });
        if (self && path)
            emit messageRequested(QStringLiteral("数据设置导出成功") + *path, true);
    } catch (const std::exception& error) {
        if (self)
            emit messageRequested(QStringLiteral("导出失败") + corvane::errorText(error), false);
    }
}

QCoro::Task<void> DataFileActions::importDataSettings()
{
    // The stores outlive this widget, which may be gone after any wait below.
    StorageService& storage = *_services.storage;
    QPointer<DataFileActions> self(this);
    const std::optional<QString> path =
        co_await _chooseImportFile(QStringLiteral("选择要导入的数据设置文件"), kCsv);
    if (!self || !path)
        co_return;
    BusyGuard busy(this, _busyMark());
    try {
        const QString source = *path;
        const corvane::Clock clock = _services.clock;
        const QDate today = clock.today();
        // Everything the worker needs is captured by value, including a copy of the clock for the
        // millisecond function, so it does not depend on this object staying alive.
        auto outcome = co_await offUiThread([source, today, clock] {
            return std::make_shared<DataSettingsCsvOutcome>(readDataSettingsCsv(
                corvane::readWholeFile(source), [clock] { return clock.currentMsecsSinceEpoch(); }, today));
        });
        if (!self)
            co_return;
        // A refused file leaves the stored settings untouched, since nothing has been written yet.
        if (outcome->refusal) {
            emit messageRequested(*outcome->refusal, false);
            co_return;
        }
        // The reference stays valid across the wait because the outcome it points into is held by
        // this coroutine.
        const DataSettings& s = outcome->settings;
        // The store takes all settings in one call together with the current year and returns the
        // result of a recount, which is shown only after the holiday editor has been reloaded.
        const year_recount::Outcome recount = co_await storage.importDataSettings(s, clock.today().year());
        if (!self)
            co_return;
        emit messageRequested(dataSettingsImportedText(s), true);
        // The signals cover the lists that their owner reads again. The two editors are not among
        // those, so they are reloaded by direct calls in between.
        emit settingsChanged();
        _host.holidays->reload();
        emit shiftFlexMembersChanged();
        _host.parentalLeave->reload();
        _host.holidays->reportRecount(recount);
        emit dataChanged();
    } catch (const std::exception& error) {
        if (self)
            emit messageRequested(QStringLiteral("导入失败") + corvane::errorText(error), false);
    }
}

QCoro::Task<void> DataFileActions::clearDataSettings()
{
    // The final false turns off the refresh of all tabs; settingsChanged and dataChanged are still
    // emitted.
    co_await _clearKind(
        {QStringLiteral("清空数据设置"),
         QStringLiteral("此操作将清空部门、职位、身份、放假调休设置。\n此操作不可恢复，是否继续？"),
         QStringLiteral("数据设置_"), QStringLiteral("自动备份数据设置失败: "),
         QStringLiteral("数据设置已清空"), QStringLiteral("清空数据设置失败："), false},
        &dataSettingsBackup, &emptySettingsStores);
}

// ---- shared steps ----

QCoro::Task<std::optional<QString>> DataFileActions::_saveExportFile(QString defaultName,
                                                                     std::function<QByteArray()> bytes,
                                                                     SaveFileOptions options)
{
    // Shared by the three exports. Errors from the chooser, the encoder or the write are not
    // caught here; they pass to the calling export, which shows them.
    QPointer<DataFileActions> self(this);
    const std::optional<QString> path = co_await _services.fileChooser->chooseSaveFile(
        _host.widget, QStringLiteral("选择保存位置"), defaultName, kCsv, options);
    if (!self)
        co_return std::nullopt;
    if (!path) {
        emit messageRequested(QStringLiteral("导出已取消"), false);
        co_return std::nullopt;
    }
    const QString target = *path;
    // The encoder runs inside the worker task, so a large export does not block the window, and it
    // runs only once a target is known.
    co_await offUiThread([target, bytes = std::move(bytes)] { corvane::writeExportFile(target, bytes()); });
    // No check of the object is needed, since only a local value is returned; the caller makes its
    // own check before reporting.
    co_return target;
}

// ---- clearing one kind ----

QCoro::Task<void> DataFileActions::_clearKind(
    KindClearTexts texts, QCoro::Task<std::function<QByteArray()>> (*backup)(StorageService&, corvane::Clock),
    QCoro::Task<int> (*remove)(StorageService&))
{
    QPointer<DataFileActions> self(this);
    // The answer may be missing as well as no. Comparing the optional with true stops in both
    // cases, so only an explicit yes goes on.
    const std::optional<bool> confirmed =
        co_await askYesNo(_host.widget, texts.title, texts.question, QStringLiteral("确认删除"), 0xFFF53F3F,
                          YesNoDialog::Kind::Removal);
    if (!self || confirmed != true)
        co_return;
    // Set after the question, so the actions count as busy for the backup and the removal but not
    // while the user is deciding.
    BusyGuard busy(this, _busyMark());
    _showBackupNotice();
    // Nothing is deleted without its copy.
    try {
        // The inner wait reads the data and yields the encoder; the outer one encodes and writes
        // the file. A failure in either lands in the handler below, before the removal is reached.
        co_await _writeAutomaticBackup(texts.backupPrefix, QStringLiteral(".csv"), _services.clock,
                                       co_await backup(*_services.storage, _services.clock));
    } catch (const std::exception& error) {
        if (self)
            _refuseClear(texts.backupFailure, corvane::errorText(error));
        // Returns whether or not the widget still exists, so a failed backup can never be followed
        // by the removal.
        co_return;
    }
    // If the widget was closed during the backup, the clear stops here: the backup file exists and
    // the data is kept.
    if (!self)
        co_return;
    try {
        co_await remove(*_services.storage);
        if (!self)
            co_return;
        emit messageRequested(texts.cleared, true);
        // Emitted for each kind, because this path is shared and does not know whether settings
        // were among the data removed.
        emit settingsChanged();
        // The holiday list is awaited so that it is up to date before the other tabs are told to
        // read again.
        co_await _host.holidays->load();
        if (!self)
            co_return;
        // The full refresh comes before dataChanged and is left out for the data settings, whose
        // texts set the flag to false.
        if (texts.refreshAllTabs)
            emit refreshAllTabsRequested();
        emit dataChanged();
    } catch (const std::exception& error) {
        if (self)
            emit messageRequested(texts.failure + corvane::errorText(error), false);
    }
}
