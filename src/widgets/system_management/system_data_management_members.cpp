// The shift/flexible-work members of the data sub-tab: its copy of the stored list, the
// card's dialog and the save.

#include "core/errors.h"
#include "services/database_service.h"
#include "services/shift_flex_members.h"
#include "services/storage_service.h"
#include "utils/dialog_await.h"
#include "widgets/busy_guard.h"
#include "widgets/system_management/shift_flex_dialog.h"
#include "widgets/system_management/shift_flex_rules.h"
#include "widgets/system_management/system_data_management_sub_tab.h"

#include <QPointer>

using namespace system_management;

void SystemDataManagementSubTab::loadShiftFlexMembers()
{
    QCoro::Task<void> load = _loadShiftFlexMembers();
    Q_UNUSED(load);
}

QCoro::Task<void> SystemDataManagementSubTab::_loadShiftFlexMembers()
{
    // The stores outlive this widget, which may be gone after any wait below.
    StorageService& storage = *_services.storage;
    QPointer<SystemDataManagementSubTab> self(this);
    try {
        const std::optional<QString> stored = co_await storage.getShiftFlexMembersText();
        // Missing, empty or not a list: the copy stays as it is.
        if (!stored || stored->isEmpty())
            co_return;
        std::optional<QStringList> members = shift_flex::parseMemberList(*stored);
        if (!self || !members)
            co_return;
        _shiftFlexMemberIds = std::move(*members);
        _applyCounts();
    } catch (const std::exception& error) {
        if (self)
            emit messageRequested(QStringLiteral("加载自然天计假名单失败") + corvane::errorText(error),
                                  false);
    }
}

QCoro::Task<void> SystemDataManagementSubTab::_showShiftFlexDialog()
{
    // The stores outlive this widget, which may be gone after any wait below.
    DatabaseService& database = *_services.database;
    StorageService& storage = *_services.storage;
    // A double click on the card would otherwise open two dialogs; once one is open, it is
    // modal.
    if (_shiftFlexDialogOpening)
        co_return;
    QPointer<SystemDataManagementSubTab> self(this);
    QList<Employee> employees;
    std::optional<QString> stored;
    {
        BusyGuard opening(this, [this](bool on) { _shiftFlexDialogOpening = on; });
        try {
            employees = co_await database.getEmployees();
        } catch (const std::exception&) {
            co_return; // the dialog does not open
        }
        try {
            stored = co_await storage.getShiftFlexMembersText();
        } catch (const std::exception& error) {
            if (self)
                emit messageRequested(QStringLiteral("加载自然天计假名单失败") + corvane::errorText(error),
                                      false);
            co_return;
        }
    }
    if (!self)
        co_return;
    // The list as stored now, not the copy of the sub-tab's start; the card follows it.
    _shiftFlexMemberIds = membersAtOpening(stored, _shiftFlexMemberIds);
    _applyCounts();
    auto* dialog = new ShiftFlexDialog(std::move(employees), _shiftFlexMemberIds, this);
    connect(dialog, &ShiftFlexDialog::saveRequested, this, [this, dialog](const QStringList& ids) {
        QCoro::Task<void> save = _saveShiftFlexMembers(ids, dialog);
        Q_UNUSED(save);
    });
    co_await openAndAwait(dialog);
}

QCoro::Task<void> SystemDataManagementSubTab::_saveShiftFlexMembers(QStringList ids,
                                                                    QPointer<ShiftFlexDialog> dialog)
{
    // The stores outlive this widget, which may be gone after any wait below.
    StorageService& storage = *_services.storage;
    QPointer<SystemDataManagementSubTab> self(this);
    try {
        co_await storage.saveShiftFlexMembers(ids);
        if (!self)
            co_return;
        _shiftFlexMemberIds = std::move(ids);
        _applyCounts();
        emit messageRequested(QStringLiteral("自然天计假名单已保存"), true);
    } catch (const std::exception& error) {
        if (self)
            emit messageRequested(QStringLiteral("保存失败") + corvane::errorText(error), false);
    }
    // The save has told its outcome, failed or not: the dialog closes.
    if (dialog)
        dialog->accept();
}
