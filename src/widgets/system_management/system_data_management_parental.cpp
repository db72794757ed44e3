// The data sub-tab's parental-leave entitlements: their loads, the dialog and its save.

#include "core/clock.h"
#include "core/errors.h"
#include "services/database_service.h"
#include "services/storage_service.h"
#include "utils/dialog_await.h"
#include "widgets/system_management/parental_leave_dialog.h"
#include "widgets/system_management/parental_leave_rules.h"
#include "widgets/system_management/system_data_management_sub_tab.h"

#include <QPointer>

using namespace system_management;

void SystemDataManagementSubTab::loadParentalLeaveInfos()
{
    QCoro::Task<void> load = _loadParentalLeaveInfos();
    Q_UNUSED(load);
}

QCoro::Task<void> SystemDataManagementSubTab::_loadParentalLeaveInfos()
{
    QPointer<SystemDataManagementSubTab> self(this);
    try {
        QList<ParentalLeaveInfo> infos =
            ParentalLeaveInfo::listFromJson(co_await StorageService::getParentalLeaveInfos());
        const corvane::Moment now = corvane::Clock::now();
        if (repairParentalLeaveInfos(infos, now.toUsecsSinceEpoch() / 1000, now.date()))
            co_await StorageService::saveParentalLeaveInfos(ParentalLeaveInfo::listToJson(infos));
        if (!self)
            co_return;
        _parentalLeaveInfos = std::move(infos);
        if (_parentalDialog)
            _parentalDialog->refresh();
    } catch (const std::exception& error) {
        if (self)
            onShowMessage(QStringLiteral("加载育儿假信息失败") + corvane::errorText(error), false);
    }
}

QCoro::Task<void> SystemDataManagementSubTab::_loadEmployeesForDialog()
{
    QPointer<SystemDataManagementSubTab> self(this);
    try {
        QList<Employee> employees = co_await DatabaseService::instance().getEmployees();
        if (!self)
            co_return;
        _employeesForDialog = std::move(employees);
        if (_parentalDialog)
            _parentalDialog->setEmployees(_employeesForDialog);
    } catch (const std::exception&) {
        // Without them the dialog offers no suggestions; nothing is said.
    }
}

void SystemDataManagementSubTab::_showParentalLeaveDialog()
{
    if (_parentalDialog)
        return;
    auto* dialog = new ParentalLeaveDialog(this, _services, this);
    _parentalDialog = dialog;
    connect(dialog, &QDialog::finished, this, [this] {
        // The closed dialog goes later; a new one may open at once.
        _parentalDialog.clear();
        // Whatever was not saved is dropped; the other tabs reload at once.
        loadParentalLeaveInfos();
        if (onDataUpdated)
            onDataUpdated();
    });
    QCoro::Task<int> shown = openAndAwait(dialog);
    Q_UNUSED(shown);
}

QCoro::Task<void> SystemDataManagementSubTab::_saveParentalLeaveChanges()
{
    QPointer<SystemDataManagementSubTab> self(this);
    try {
        // A write that reached only the preferences copy is a failure too.
        co_await StorageService::saveParentalLeaveInfos(ParentalLeaveInfo::listToJson(_parentalLeaveInfos));
        if (self)
            onShowMessage(QStringLiteral("育儿假信息保存成功"), true);
    } catch (const std::exception& error) {
        if (self)
            onShowMessage(QStringLiteral("保存失败") + corvane::errorText(error), false);
    }
}
