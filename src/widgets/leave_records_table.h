#pragma once

#include "models/leave_record.h"

#include <QAbstractTableModel>
#include <QList>
#include <QWidget>

class QLabel;
class RowActionsDelegate;
class QStackedLayout;
class QTableView;

// Today's leave records (and any short list of them) as a table model; read-only.
class LeaveRecordsModel final : public QAbstractTableModel {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LeaveRecordsModel)

public:
    enum Column {
        EmployeeId,
        EmployeeName,
        Department,
        LeaveType,
        StartTime,
        EndTime,
        Days,
        Reason,
        ChangedAt,
        Actions,
        ColumnCount
    };

    explicit LeaveRecordsModel(QObject* parent = nullptr);

    void setRecords(QList<LeaveRecord> records);
    const QList<LeaveRecord>& records() const { return _records; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // "登记/修改时间": the edit time when set, else the creation time; local "yyyy-MM-dd HH:mm".
    static QString changedAtText(const LeaveRecord& record);

private:
    QList<LeaveRecord> _records;
};

// The table of leave records with its edit and delete buttons, or "暂无请假记录" when the
// list is empty. It asks nothing itself: the owner decides what a delete means.
class LeaveRecordsTable final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LeaveRecordsTable)

public:
    // The buttons of the "操作" column, in their order.
    enum Action { EditAction, DeleteAction };

    explicit LeaveRecordsTable(QWidget* parent = nullptr);

    void setRecords(QList<LeaveRecord> records);
    QTableView* view() const { return _view; }
    LeaveRecordsModel* model() const { return _model; }
    RowActionsDelegate* actions() const { return _actions; }

signals:
    void editRequested(const LeaveRecord& record);
    void deleteRequested(const LeaveRecord& record);

private:
    void fitHeightToRows();

    LeaveRecordsModel* _model;
    QTableView* _view;
    RowActionsDelegate* _actions;
    QLabel* _emptyLabel;
    QStackedLayout* _stack;
};
