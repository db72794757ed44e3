#pragma once

#include "core/moment.h"
#include "models/day_text.h"
#include "models/overtime_record.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QTime>

#include <optional>

namespace overtime {

// What the entry dialog holds while it is open.
struct EntryForm {
    QString employeeId;
    QString employeeName;
    std::optional<QDate> startDate;
    std::optional<QTime> startTime; // hours and minutes
    std::optional<QDate> endDate;
    std::optional<QTime> endTime;
    QString overtimeDays;
    QString compensatoryDays;
    QString reason;
};

// The form of a record being edited: the texts as stored; the moments that the date-time
// reader accepts as day and hours:minutes (seconds dropped), the others left empty.
EntryForm formFromRecord(const OvertimeRecord& record);

inline const QString incompleteEntryMessage = QStringLiteral("请完整填写员工信息及开始/结束日期时间");
inline const QString startNotBeforeEndMessage =
    QStringLiteral("输入时间错误，请重新输入：开始时间必须早于结束时间");

struct EntryOutcome {
    std::optional<QString> error; // the dialog's error line; no record then
    OvertimeRecord record;
};

// The record that "保存" hands over. An edited record keeps its id and createdAt (an id ""
// counts as none and gets a new one from the clock); `now` gives both new values.
EntryOutcome buildEntryRecord(const EntryForm& form, const std::optional<OvertimeRecord>& initial,
                              const corvane::Moment& now);

} // namespace overtime
