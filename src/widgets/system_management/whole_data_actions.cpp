/*
 * Runs the three whole-data actions, export, import and clear, as coroutines around the storage
 * service. Storage gives all data as bytes or takes a decoded document back, while writing the
 * export, reading the import and decoding it go through offUiThread. An import that meets clashing
 * employees keeps the file's bytes, asks the user and restores a second time. Clearing asks first,
 * then writes a backup, then deletes, in that order. The widget may be destroyed during a wait, so
 * a QPointer to it is tested before a signal is emitted.
 */
#include "widgets/system_management/whole_data_actions.h"

#include "core/errors.h"
#include "core/file_io.h"
#include "core/off_ui_thread.h"
#include "services/duplicate_employees_error.h"
#include "services/storage_service.h"
#include "services/whole_data_file.h"
#include "utils/dialog_await.h"
#include "widgets/busy_guard.h"
#include "widgets/system_management/holiday_calendar_editor.h"
#include "widgets/system_management/parental_leave_editor.h"
#include "widgets/system_management/whole_data_dialogs.h"

#include <QPointer>

#include <memory>
#include <utility>

using namespace system_management;

WholeDataActions::WholeDataActions(TabServices services, DataActionHost host)
    : DataActionSteps(std::move(services), host)
{
}

QCoro::Task<void> WholeDataActions::exportData()
{
    QPointer<WholeDataActions> self(this);
    // Held from before the chooser opens until the coroutine ends, so the action counts as running
    // while the user is still picking a path.
    BusyGuard busy(this, _busyMark());
    try {
        const std::optional<QString> path = co_await _services.fileChooser->chooseSaveFile(
            _host.widget, QStringLiteral("选择保存位置"),
            whole_data::wholeDataFileName(_services.clock.now().dateTime()), QStringLiteral("json"));
        if (!self)
            co_return;
        // No path means the user cancelled. Nothing has been read from storage yet, and the notice
        // goes out with false, as failures do.
        if (!path) {
            emit messageRequested(QStringLiteral("导出已取消"), false);
            co_return;
        }
        // The compact text written while the rows are read is the file: no document of every
        // record is decoded on this thread and encoded again.
        QByteArray bytes = co_await _services.storage->backupDataUtf8();
        const QString target = *path;
        // The bytes are moved into the job, hence the mutable lambda, and the large buffer is
        // released right after writing instead of living as long as the job object.
        co_await offUiThread([bytes = std::move(bytes), target]() mutable {
            corvane::writeExportFile(target, bytes);
            bytes = QByteArray();
        });
        if (self)
            emit messageRequested(QStringLiteral("全部数据导出成功") + target, true);
    } catch (const std::exception& error) {
        if (self)
            emit messageRequested(QStringLiteral("导出失败") + corvane::errorText(error), false);
    }
}

QCoro::Task<void> WholeDataActions::importData()
{
    // The stores outlive this widget, which may be gone after any wait below.
    StorageService& storage = *_services.storage;
    QPointer<WholeDataActions> self(this);
    const std::optional<QString> path =
        co_await _chooseImportFile(QStringLiteral("选择要导入的数据文件"), QStringLiteral("json"));
    if (!self || !path)
        co_return;
    QByteArray file;
    // Set only when employees clash. It carries the list out of the handler, because C++ allows no
    // co_await inside a catch block.
    std::optional<QString> duplicates;
    {
        BusyGuard busy(this, _busyMark());
        try {
            const QString source = *path;
            // Reading and decoding are separate jobs so that the raw bytes stay in this frame for
            // a second attempt.
            file = co_await offUiThread(
                [source] { return corvane::readImportFile(source, whole_data::maxWholeDataBytes()); });
            auto data = co_await offUiThread(
                [file] { return std::make_shared<corvane::Json>(whole_data::readWholeDataFile(file)); });
            // Moves the document out, so after a clash *data is spent and the retry has to decode
            // the kept bytes.
            co_await storage.restoreData(std::move(*data));
            // The restore is already done here; without the widget only the message and the
            // reloads are dropped.
            if (!self)
                co_return;
            emit messageRequested(QStringLiteral("全部数据导入成功"), true);
            _afterWholeDataChange();
        } catch (const DuplicateEmployeesError& clash) {
            if (self)
                duplicates = clash.list();
        } catch (const std::exception& error) {
            if (self)
                emit messageRequested(QStringLiteral("导入失败") + corvane::errorText(error), false);
        }
    }
    // The choice runs with the busy flag clear, as the first attempt has ended.
    if (self && duplicates)
        co_await _restoreWithChoice(std::move(file), *duplicates);
}

// The second half of importData after a clash. Both parameters are taken by value, so the
// coroutine owns them across its waits and depends on no caller's variable.
QCoro::Task<void> WholeDataActions::_restoreWithChoice(QByteArray file, QString duplicates)
{
    // The stores outlive this widget, which may be gone after any wait below.
    StorageService& storage = *_services.storage;
    QPointer<WholeDataActions> self(this);
    const int choice = co_await openAndAwait(new DuplicatesDialog(duplicates, _host.widget));
    if (!self)
        co_return;
    // Any result but the two restoring choices cancels: CancelImport (1) and a plain reject (0)
    // both end here, while 2 goes on with overwrite false and 3 with overwrite true.
    if (choice != DuplicatesDialog::KeepExisting && choice != DuplicatesDialog::Overwrite) {
        emit messageRequested(QStringLiteral("导入已取消"), false);
        co_return;
    }
    const bool overwrite = choice == DuplicatesDialog::Overwrite;
    try {
        // The file's bytes were kept, not its decoded object: decoding again is cheaper than
        // holding a second copy of a large document through the first attempt.
        auto data = co_await offUiThread(
            [file] { return std::make_shared<corvane::Json>(whole_data::readWholeDataFile(file)); });
        co_await storage.restoreDataWithDuplicates(std::move(*data), overwrite);
        if (!self)
            co_return;
        emit messageRequested(overwrite ? QStringLiteral("导入成功（覆盖原有数据）")
                                        : QStringLiteral("导入成功（保留原有数据）"),
                              true);
        _afterWholeDataChange();
    } catch (const std::exception& error) {
        if (self)
            emit messageRequested(QStringLiteral("导入失败") + corvane::errorText(error), false);
    }
}

// Uses members, so callers test their QPointer first.
void WholeDataActions::_afterWholeDataChange()
{
    emit settingsChanged();
    _host.holidays->reload();
    // The dialog's list too: its "保存" would otherwise write the older list back.
    _host.parentalLeave->reload();
}

QCoro::Task<void> WholeDataActions::clearData()
{
    QPointer<WholeDataActions> self(this);
    const bool confirmed = co_await confirmClearAll(_host.widget);
    if (!self || !confirmed)
        co_return;
    BusyGuard busy(this, _busyMark());
    _showBackupNotice();
    // Nothing is deleted without its copy.
    try {
        QByteArray text = co_await _services.storage->backupDataUtf8();
        co_await _writeAutomaticBackup(
            whole_data::wholeDataPrefix, whole_data::wholeDataExtension, _services.clock,
            [text = std::move(text)]() mutable { return std::exchange(text, {}); });
    } catch (const std::exception& error) {
        if (self)
            _refuseClear(QStringLiteral("自动备份全部数据失败: "), corvane::errorText(error));
        // Leaves before clearAllData whatever made the backup fail, even when the widget is gone
        // and nobody can be told.
        co_return;
    }
    // If the widget went away during the backup, the data stays although the user had confirmed.
    if (!self)
        co_return;
    try {
        co_await _services.storage->clearAllData();
        if (!self)
            co_return;
        emit messageRequested(QStringLiteral("数据清空成功"), true);
        _afterWholeDataChange();
        emit refreshAllTabsRequested();
        emit dataChanged();
    } catch (const std::exception& error) {
        if (self)
            emit messageRequested(QStringLiteral("清空失败：") + corvane::errorText(error), false);
    }
}
