#pragma once

#include "core/json.h"
#include "core/moment.h"
#include "core/row.h"

#include <QString>

#include <optional>

// One registered leave or a revocation of earlier leave; stored as a row of `leave_records`.
class LeaveRecord {
public:
    QString id;
    QString employeeId;
    QString employeeName;
    QString department;
    QString leaveType;
    corvane::Moment startDate;
    QString startPeriod = QStringLiteral("上午");
    corvane::Moment endDate;
    QString endPeriod = QStringLiteral("下午");
    double days = 0;
    QString reason;
    bool isRevoked = false;
    std::optional<QString> editedBy;
    std::optional<corvane::Moment> editedAt;
    std::optional<corvane::Moment> createdAt;

    static LeaveRecord fromMap(const corvane::Row& row);
    corvane::Row toMap() const; // 13 columns, then created_at, edited_by, edited_at when set
    corvane::Json toJson() const;
    static LeaveRecord fromJson(const corvane::Json& object);

    QString getFormattedDays() const;
    QString getFormattedStartTime() const;
    QString getFormattedEndTime() const;
    QString toString() const;

    friend bool operator==(const LeaveRecord& a, const LeaveRecord& b) { return a.id == b.id; }
};
