/*
 * Reads a day count leniently: "abc" counts as 0 days.
 */
#include "models/day_text.h"

#include "core/text.h"

namespace overtime {

double readDayText(const QString& text)
{
    return corvane::parseReal(corvane::trimText(text)).value_or(0);
}

} // namespace overtime
