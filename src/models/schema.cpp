/*
 * Describes the tables as constant column arrays and turns them into SQL text. Each Table views
 * one array, and its statement is joined from the declarations of its columns, so a change to an
 * array reaches the SQL, the name list and the positions together. The tables and statement texts
 * are function-local statics built on first use, and the spans handed out stay valid while the
 * program runs.
 */
#include "models/schema.h"

#include <QByteArray>

namespace corvane::schema {

namespace {

using enum SqlType;

// Each row gives name, type, NOT NULL, default, constraint and JSON key. Rows must stand in the
// order of EmployeeColumn, since its values are used as positions.
constexpr Column kEmployeeColumns[] = {
    {"id", Text, false, nullptr, "PRIMARY KEY", nullptr},
    {"name", Text, true, nullptr, nullptr, nullptr},
    {"gender", Text, true, nullptr, nullptr, nullptr},
    {"department", Text, true, nullptr, nullptr, nullptr},
    {"position", Text, true, nullptr, nullptr, nullptr},
    {"identity", Text, true, nullptr, nullptr, nullptr},
    {"political_status", Text, true, nullptr, nullptr, nullptr},
    {"work_start_date", Text, true, nullptr, nullptr, nullptr},
    {"break_months", Integer, false, "0", nullptr, nullptr},
    {"annual_leave_quota", Integer, false, "0", nullptr, nullptr},
    {"remarks", Text, false, "''", nullptr, nullptr},
    {"is_resigned", Integer, false, "0", nullptr, nullptr},
    {"original_id", Text, false, nullptr, nullptr, nullptr},
};
// Catches a row or enumerator added on one side only; two swapped rows still compile, so the order
// must be checked by hand.
static_assert(std::size(kEmployeeColumns) == EmployeeColumnCount);

// The order must match LeaveRecordColumn. The two columns marked as added later stay last, because
// ALTER TABLE ... ADD COLUMN appends and the positions would otherwise differ from the table's. A
// default is SQL text: "''" is an empty string, "NULL" a null.
constexpr Column kLeaveRecordColumns[] = {
    {"id", Integer, false, nullptr, "PRIMARY KEY AUTOINCREMENT", nullptr},
    {"employee_id", Text, true, nullptr, nullptr, "employeeId"},
    {"employee_name", Text, true, nullptr, nullptr, "employeeName"},
    {"department", Text, true, nullptr, nullptr, nullptr},
    {"leave_type", Text, true, nullptr, nullptr, "leaveType"},
    {"start_date", Text, true, nullptr, nullptr, "startDate"},
    {"start_period", Text, true, nullptr, nullptr, "startPeriod"},
    {"end_date", Text, true, nullptr, nullptr, "endDate"},
    {"end_period", Text, true, nullptr, nullptr, "endPeriod"},
    {"days", Real, true, nullptr, nullptr, nullptr},
    {"reason", Text, false, "''", nullptr, nullptr},
    {"created_at", Text, true, nullptr, nullptr, nullptr},
    {"is_revoked", Integer, false, "0", nullptr, "isRevoked"},
    {"include_holidays", Integer, false, "0", nullptr, nullptr},
    {"edited_by", Text, false, "NULL", nullptr, "editedBy", true},
    {"edited_at", Text, false, "NULL", nullptr, "editedAt", true},
};
static_assert(std::size(kLeaveRecordColumns) == LeaveRecordColumnCount);

// UNIQUE allows one row per date, so a date cannot carry two types.
constexpr Column kWorkdayColumns[] = {
    {"id", Integer, false, nullptr, "PRIMARY KEY AUTOINCREMENT", nullptr},
    {"date", Text, true, nullptr, "UNIQUE", nullptr},
    {"type", Text, true, nullptr, nullptr, nullptr},
};

constexpr Column kLeaveTypeColumns[] = {
    {"id", Integer, false, nullptr, "PRIMARY KEY AUTOINCREMENT", nullptr},
    {"name", Text, true, nullptr, "UNIQUE", nullptr},
};

constexpr Column kSystemConfigColumns[] = {
    {"key", Text, false, nullptr, "PRIMARY KEY", nullptr},
    {"value", Text, true, nullptr, nullptr, nullptr},
};

// SQLite can use an index for a comparison only when the collations agree, so a look-up by
// employee must compare with NOCASE to gain from the first. The second puts the type, matched
// exactly, before the date, which is searched as a range.
constexpr Index kIndexes[] = {
    // The registration checks look up one employee's records by id at every change of the
    // form; without it each look-up reads the whole table.
    {"idx_leave_records_employee_id_nocase", "leave_records", "employee_id COLLATE NOCASE"},
    // The searches by leave type and end date (the compensatory leave of the last two years
    // in every statistics run of the query tab) read only the rows of that type and period.
    {"idx_leave_records_type_end_date", "leave_records", "leave_type, end_date"},
};

const char* typeName(SqlType type)
{
    switch (type) {
    case Text:
        return "TEXT";
    case Integer:
        return "INTEGER";
    case Real:
        return "REAL";
    }
    // Reached only by a value outside the enumeration; it keeps a return on every path.
    return "TEXT";
}

} // namespace

// Clauses come in the order constraint, NOT NULL, DEFAULT. The workdays date column gives "date
// TEXT UNIQUE NOT NULL", and the employee remarks give "remarks TEXT DEFAULT ''".
QString Column::declaration() const
{
    QString text = nameText() + u' ' + QString::fromLatin1(typeName(type));
    if (constraint != nullptr)
        text += u' ' + QString::fromLatin1(constraint);
    if (notNull)
        text += QStringLiteral(" NOT NULL");
    if (defaultValue != nullptr)
        text += QStringLiteral(" DEFAULT ") + QString::fromLatin1(defaultValue);
    return text;
}

QString Table::createStatement() const
{
    QStringList lines;
    for (const Column& column : columns) {
        if (!column.addedLater)
            lines.append(QStringLiteral("  ") + column.declaration());
    }
    // SQL requires table constraints after all column definitions. Joining the collected lines
    // puts commas only between them, whether or not a constraint follows.
    if (tableConstraint != nullptr)
        lines.append(QStringLiteral("  ") + QString::fromLatin1(tableConstraint));
    // There is no IF NOT EXISTS, so running the statement on an existing table fails.
    return QStringLiteral("CREATE TABLE ") + nameText() + QStringLiteral(" (\n") +
           lines.join(QStringLiteral(",\n")) + QStringLiteral("\n)");
}

QStringList Table::columnNames() const
{
    QStringList names;
    for (const Column& column : columns)
        names.append(column.nameText());
    return names;
}

// The comparison is case-sensitive, and columns added later count too: "edited_by" gives 14 in
// leave_records, "Edited_By" gives -1.
int Table::indexOf(const QString& column) const
{
    for (size_t i = 0; i < columns.size(); ++i) {
        if (column == QLatin1String(columns[i].name))
            return int(i);
    }
    return -1;
}

const Table& employees()
{
    static const Table table{"employees", kEmployeeColumns, nullptr};
    return table;
}

const Table& leaveRecords()
{
    static const Table table{"leave_records", kLeaveRecordColumns,
                             "FOREIGN KEY (employee_id) REFERENCES employees (id)"};
    return table;
}

const Table& workdays()
{
    static const Table table{"workdays", kWorkdayColumns, nullptr};
    return table;
}

const Table& leaveTypes()
{
    static const Table table{"leave_types", kLeaveTypeColumns, nullptr};
    return table;
}

const Table& systemConfig()
{
    static const Table table{"system_config", kSystemConfigColumns, nullptr};
    return table;
}

std::span<const Table* const> tables()
{
    // employees comes before leave_records, whose foreign key refers to it.
    static const Table* const all[] = {&employees(), &leaveRecords(), &workdays(), &leaveTypes(),
                                       &systemConfig()};
    return all;
}

std::span<const char* const> otherTables()
{
    // The returned pointers lead into these byte arrays, so the arrays must be static as well;
    // temporaries would leave the pointers dangling. A new table needs an entry in both arrays
    // here and in tables().
    static const QByteArray statements[] = {workdays().createStatement().toUtf8(),
                                            leaveTypes().createStatement().toUtf8(),
                                            systemConfig().createStatement().toUtf8()};
    static const char* const texts[] = {statements[0].constData(), statements[1].constData(),
                                        statements[2].constData()};
    return texts;
}

QString Index::createStatement() const
{
    return QStringLiteral("CREATE INDEX IF NOT EXISTS ") + nameText() + QStringLiteral(" ON ") +
           QString::fromLatin1(table) + u'(' + QString::fromLatin1(columns) + u')';
}

std::span<const Index> indexes()
{
    return kIndexes;
}

} // namespace corvane::schema
