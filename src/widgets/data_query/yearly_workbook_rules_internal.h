#pragma once

// The yearly workbook's working years, outside its rules' interface: for those rules and
// their tests.

#include <QDate>

namespace data_query {

// Whole working years at 31 December of the year, the interruption deducted; never below 0.
int _calculateWorkingYearsAtYear(QDate joinDate, int workInterruptionMonths, int year);

} // namespace data_query
