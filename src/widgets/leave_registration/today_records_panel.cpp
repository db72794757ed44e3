/*
 * Shows today's records in a table card and carries out their reloading and deletion. A row's edit
 * button only passes the record out as a signal; its delete button starts a coroutine that asks,
 * deletes, reports the deletion, reads the list again and reports that too. The list and the table
 * are replaced together after a successful read. Both coroutines hold a QPointer to the panel,
 * since it may be destroyed during a wait.
 */
#include "widgets/leave_registration/today_records_panel.h"

#include "core/console.h"
#include "core/errors.h"
#include "services/database_service.h"
#include "services/storage_service.h"
#include "widgets/busy_guard.h"
#include "widgets/common_widgets.h"
#include "widgets/leave_records_table.h"
#include "widgets/leave_registration/leave_registration_rules.h"
#include "widgets/theme.h"
#include "widgets/yes_no_dialog.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

using namespace leave_registration;

TodayRecordsPanel::TodayRecordsPanel(TabServices services, QWidget* parent)
    : QFrame(parent)
    , _services(std::move(services))
{
    setObjectName(QStringLiteral("todayRecordsCard"));
    setProperty("card", true);
    // The tab gives the same 1200 to its VisibleWidthFit, so the two numbers have to change
    // together.
    setFixedWidth(1200);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    auto* title = new QLabel(kTodayRecordsTitle);
    title->setObjectName(QStringLiteral("todayRecordsTitle"));
    title->setStyleSheet(
        QStringLiteral("font-size: 18px; font-weight: bold; color: %1;").arg(theme::css(theme::titleText)));
    layout->addWidget(title);
    // The table starts empty and is filled by _loadTodayRecords.
    _table = CommonWidgets::buildLeaveRecordsTable(
        {}, [this](LeaveRecord record) { _deleteLeaveRecord(std::move(record)); },
        [this](LeaveRecord record) { emit editRecordRequested(record); });
    _table->setObjectName(QStringLiteral("todayRecordsTable"));
    layout->addWidget(_table);
}

QCoro::Task<void> TodayRecordsPanel::_loadTodayRecords()
{
    QPointer<TodayRecordsPanel> self(this);
    try {
        QList<LeaveRecord> records = co_await _services.database->getLeaveRecordsChangedOn(_services.today());
        if (!self)
            co_return;
        _todayRecords = std::move(records);
        _table->setRecords(_todayRecords);
    } catch (const std::exception& error) {
        corvane::consoleLine(kTodayRecordsFailedPrefix + corvane::errorText(error));
    }
}

QCoro::Task<void> TodayRecordsPanel::_deleteLeaveRecord(LeaveRecord record)
{
    QPointer<TodayRecordsPanel> self(this);
    const std::optional<bool> answer = co_await askYesNo(
        this, kDeleteTitle, deleteConfirmText(record.employeeName), QStringLiteral("删除"), theme::error);
    if (!self || !answer.value_or(false))
        co_return;
    const BusyGuard busy(this, [this](bool on) { emit busyChanged(on); });
    try {
        co_await _services.storage->deleteLeaveRecord(record.id);
        if (!self)
            co_return;
        // Sent before the reload, so the form can drop the deleted record without waiting for the
        // list.
        emit recordDeleted(record);
        co_await _loadTodayRecords();
        if (!self)
            co_return;
        // Follows a failed reload too, as _loadTodayRecords logs the error and returns normally.
        emit reloadedAfterDelete();
    } catch (const std::exception& error) {
        if (!self)
            co_return;
        emit deleteFailed(kDeleteFailedPrefix + corvane::errorText(error));
    }
}
