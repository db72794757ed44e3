#pragma once

#include "core/json.h"
#include "core/moment.h"
#include "core/row.h"

#include <QString>
#include <QStringList>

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

    static Employee fromMap(const corvane::Row& row);
    corvane::Row toMap() const;   // the 13 columns in table order
    corvane::Json toJson() const; // the 14 keys
    static Employee fromCsvRow(const QStringList& cells);
    static corvane::Moment _parseDate(const QString& text);
    QString toString() const;

    friend bool operator==(const Employee& a, const Employee& b) { return a.id == b.id; }
};
