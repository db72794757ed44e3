#pragma once

// The staff form's own figures, outside the rules' interface: for the form, its rules and
// their tests.

#include <QDate>

namespace system_management {

// Whole working years from the date to `today`, less the months of interruption, rounded
// toward zero; never below 0.
int _calculateWorkingYears(QDate date, int breakMonths, QDate today);
int _calculateAnnualLeaveQuota(int workingYears);

} // namespace system_management
