#pragma once

#include "core/clock.h"
#include "core/json.h"
#include "core/moment.h"
#include "core/row.h"
#include "models/schema.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <array>

// One person on the staff register; stored as a row of `employees`.
class Employee {
public:
    QString id;
    QString name;
    QString gender;
    QString department;
    QString position;
    QString identity;
    QString politicalStatus;
    corvane::Moment joinDate;
    int workingYears = 0; // derived, never stored
    int workInterruptionMonths = 0;
    int annualLeaveQuota = 0; // derived; written to the row, never read back
    QString remarks;
    bool isResigned = false;
    QString originalId;

    // Computes workingYears and annualLeaveQuota at the reference day given.
    void deriveWorkingYears(QDate today);

    // The values of the columns of `employees` by their position in the table
    // (corvane::schema::EmployeeColumn); a null QVariant for a column absent or NULL.
    using Columns = std::array<QVariant, corvane::schema::EmployeeColumnCount>;

    // The working years are counted to `clock`'s today; a missing start date reads as its
    // present moment.
    static Employee fromMap(const corvane::Row& row, const corvane::Clock& clock);
    // The reading of fromMap over columns by position, the working years counted to `today`
    // (a bulk read asks the clock once).
    static Employee fromColumns(const Columns& values, QDate today, const corvane::Clock& clock);
    corvane::Row toMap() const; // the 13 columns in table order
    Columns toColumns() const;
    corvane::Json toJson() const; // the 14 keys
    // The working years are counted to `today` (a file asks the clock once).
    static Employee fromCsvRow(const QStringList& cells, QDate today);
    static corvane::Moment _parseDate(const QString& text);
    QString toString() const;

    friend bool operator==(const Employee& a, const Employee& b) { return a.id == b.id; }
};
