#pragma once

#include "models/leave_record.h"

#include <QCoroTask>
#include <QFrame>
#include <QList>

#include <functional>
#include <optional>

class LeaveRecordsTable;
class QLabel;

// The status box: an icon and a wrapping text in the success or failure colours. It has no
// timer and no close button; the owner shows and hides it.
class StatusBox final : public QFrame {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StatusBox)

public:
    explicit StatusBox(QWidget* parent = nullptr);
    void setMessage(const QString& message, bool isSuccess);
    QString text() const;
    bool isSuccess() const { return _isSuccess; }
    // The label of the text, whose lines a MessageSlot makes room for.
    QLabel* textLabel() const { return _text; }

private:
    QLabel* _icon;
    QLabel* _text;
    bool _isSuccess = true;
};

// The screen elements that several screens show in the same form.
class CommonWidgets final {
public:
    CommonWidgets() = delete;

    static StatusBox* buildMessage(const QString& message, bool isSuccess);

    // onDelete may finish later; its result is not awaited.
    static LeaveRecordsTable* buildLeaveRecordsTable(QList<LeaveRecord> records,
                                                     std::function<void(LeaveRecord)> onDelete,
                                                     std::function<void(LeaveRecord)> onEdit);

    // "确认提交": true from "确定", false from "取消", no value when closed otherwise.
    static QCoro::Task<std::optional<bool>> showConfirmDialog(QWidget* parent);
};
