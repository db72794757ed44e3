#pragma once

#include "models/leave_record.h"
#include "widgets/tab_services.h"

#include <QCoroTask>
#include <QFrame>
#include <QList>

class LeaveRecordsTable;

// The card "今日登记/编辑记录" of the registration tab: the records registered or last
// changed today, with an edit and a delete button on every row. It loads its own list and
// deletes a record after asking; what a delete means for the form and the banner is the
// tab's, told through the signals.
class TodayRecordsPanel final : public QFrame {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TodayRecordsPanel)

public:
    explicit TodayRecordsPanel(TabServices services, QWidget* parent = nullptr);

    const QList<LeaveRecord>& todayRecords() const { return _todayRecords; }

    // Reads the list afresh; a failure is only logged and keeps the list as it was.
    QCoro::Task<void> _loadTodayRecords();

signals:
    // A row's edit button.
    void editRecordRequested(const LeaveRecord& record);
    // A delete runs from the answer "删除" to its end.
    void busyChanged(bool busy);
    // The record is gone from the store; today's list is read again next.
    void recordDeleted(const LeaveRecord& record);
    // Today's list has been read again after a delete.
    void reloadedAfterDelete();
    // The delete failed: the banner text.
    void deleteFailed(const QString& message);

private:
    QCoro::Task<void> _deleteLeaveRecord(LeaveRecord record);

    TabServices _services;
    QList<LeaveRecord> _todayRecords;
    LeaveRecordsTable* _table = nullptr;
};
