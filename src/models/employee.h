#pragma once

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

    // Computes workingYears and annualLeaveQuota with today as the reference day.
    void deriveWorkingYears();
    // The same at the reference day given.
    void deriveWorkingYears(QDate today);

    // The values of the columns of `employees` by their position in the table
    // (corvane::schema::EmployeeColumn); a null QVariant for a column absent or NULL.
    using Columns = std::array<QVariant, corvane::schema::EmployeeColumnCount>;

    static Employee fromMap(const corvane::Row& row);
    // The reading of fromMap over columns by position, with the reference day of the
    // working years given (a bulk read asks the clock once).
    static Employee fromColumns(const Columns& values, QDate today);
    corvane::Row toMap() const; // the 13 columns in table order
    Columns toColumns() const;
    corvane::Json toJson() const; // the 14 keys
    static Employee fromCsvRow(const QStringList& cells);
    // The same with the reference day of the working years given (a file asks the clock once).
    static Employee fromCsvRow(const QStringList& cells, QDate today);
    static corvane::Moment _parseDate(const QString& text);
    QString toString() const;

    friend bool operator==(const Employee& a, const Employee& b) { return a.id == b.id; }
};
