#pragma once

#include "core/clock.h"
#include "core/json.h"
#include "core/moment.h"
#include "core/row.h"
#include "models/schema.h"

#include <QString>

#include <QVariant>

#include <array>
#include <optional>
#include <span>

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

    // The values of the columns of `leave_records` by their position in the table
    // (corvane::schema::LeaveRecordColumn); a null QVariant for a column absent or NULL.
    using Columns = std::array<QVariant, corvane::schema::LeaveRecordColumnCount>;

    // A missing start or end date reads as `clock`'s present moment.
    static LeaveRecord fromMap(const corvane::Row& row, const corvane::Clock& clock);
    // The reading of fromMap over columns by position (the bulk reads read them so).
    static LeaveRecord fromColumns(const Columns& values, const corvane::Clock& clock);
    // The start and end dates when the caller has read them already (a bulk read keeps those
    // of texts that repeat): a date given here is taken for its column's value, which is
    // then not read.
    struct KnownDates {
        const corvane::Moment* start = nullptr;
        const corvane::Moment* end = nullptr;
    };
    static LeaveRecord fromColumns(const Columns& values, const corvane::Clock& clock, KnownDates known);
    corvane::Row toMap() const; // 13 columns, then created_at, edited_by, edited_at when set
    // The row form by position; the columns toMap leaves out (created_at, edited_by,
    // edited_at when not set) are null QVariants and absent from `present`.
    Columns toColumns(quint32* present) const;
    // The order of toMap's columns.
    static std::span<const corvane::schema::LeaveRecordColumn> mapOrder();
    corvane::Json toJson() const;
    // A missing start or end date reads as `clock`'s present moment.
    static LeaveRecord fromJson(const corvane::Json& object, const corvane::Clock& clock);

    QString getFormattedDays() const;
    QString getFormattedStartTime() const;
    QString getFormattedEndTime() const;
    QString toString() const;

    friend bool operator==(const LeaveRecord& a, const LeaveRecord& b) { return a.id == b.id; }
};
