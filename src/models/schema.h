#pragma once

// The columns of every table, written once: CREATE TABLE (in SQLite's and the server's
// dialect), the structure check, the whole-data restore's column list and renames, and the
// row readers and writers all read them from here.

#include <QString>
#include <QStringList>

#include <span>

namespace corvane::schema {

// The schema version kept in SQLite's user_version.
inline constexpr int kSchemaVersion = 6;

enum class SqlType { Text, Integer, Real };

struct Column {
    const char* name;         // column name, also the key of the whole-data file's rows
    SqlType type;             // declared type (and SQLite's affinity for it)
    bool notNull;             // NOT NULL
    const char* defaultValue; // SQL text of the DEFAULT clause, or nullptr
    const char* constraint;   // "PRIMARY KEY ..." for the key, or nullptr
    // The lowerCamelCase key of a record's JSON form that a restore accepts in its place,
    // or nullptr.
    const char* jsonKey;
    // Added after creation (by the structure check or the upgrade), not by CREATE TABLE.
    bool addedLater = false;

    QString nameText() const { return QString::fromLatin1(name); }
    // "name TYPE ..." as in CREATE TABLE and ALTER TABLE ... ADD COLUMN.
    QString declaration() const;
    // NOT NULL without a default: an insert must give it.
    bool required() const { return notNull && defaultValue == nullptr; }
};

// The columns of `employees` in table order; EmployeeColumn names their positions.
enum EmployeeColumn {
    EmployeeId,
    EmployeeName,
    EmployeeGender,
    EmployeeDepartment,
    EmployeePosition,
    EmployeeIdentity,
    EmployeePoliticalStatus,
    EmployeeWorkStartDate,
    EmployeeBreakMonths,
    EmployeeAnnualLeaveQuota,
    EmployeeRemarks,
    EmployeeIsResigned,
    EmployeeOriginalId,
    EmployeeColumnCount
};

// The columns of `leave_records` in table order (the two editor columns last).
enum LeaveRecordColumn {
    LeaveId,
    LeaveEmployeeId,
    LeaveEmployeeName,
    LeaveDepartment,
    LeaveType,
    LeaveStartDate,
    LeaveStartPeriod,
    LeaveEndDate,
    LeaveEndPeriod,
    LeaveDays,
    LeaveReason,
    LeaveCreatedAt,
    LeaveIsRevoked,
    LeaveIncludeHolidays,
    LeaveEditedBy,
    LeaveEditedAt,
    LeaveRecordColumnCount
};

struct Table {
    const char* name;
    std::span<const Column> columns;
    const char* tableConstraint; // after the columns in CREATE TABLE, or nullptr

    QString nameText() const { return QString::fromLatin1(name); }
    // CREATE TABLE with the columns that creation makes (not those added later).
    QString createStatement() const;
    QStringList columnNames() const;
    // The position of a column, or -1.
    int indexOf(const QString& column) const;
};

const Table& employees();
const Table& leaveRecords();
const Table& workdays();
const Table& leaveTypes();
const Table& systemConfig();

// Every table in creation order: the two record tables, then the three others.
std::span<const Table* const> tables();

// The other tables' CREATE TABLE statements, in creation order after the two above.
std::span<const char* const> otherTables();

// An index of a record table. The structure check makes every one at each start, so that a
// file written before an index existed gets it too.
struct Index {
    const char* name;
    const char* table;
    const char* columns; // the text between the parentheses of CREATE INDEX

    QString nameText() const { return QString::fromLatin1(name); }
    // CREATE INDEX IF NOT EXISTS name ON table(columns).
    QString createStatement() const;
};

std::span<const Index> indexes();

} // namespace corvane::schema
