#pragma once

#include <QString>

namespace overtime {

// A day text as the registration form and the overtime file read it: trimmed, a finite
// decimal number, else 0.
double readDayText(const QString& text);

} // namespace overtime
