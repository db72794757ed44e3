#pragma once

// The staff search's test of a number condition, outside its interface: for the search and
// its tests.

#include <QString>

namespace system_management {

// An integer against ">=n", "<=n", ">n", "<n" or "n" (blanks around the number allowed);
// n in decimal digits with an optional sign. Anything else is false.
bool _evaluateNumericCondition(int value, const QString& condition);

} // namespace system_management
