/*
 * Gives decoded JSON values a text form, applying the same conversion to a lone value and to list
 * elements, and tests whether a text holds more than blanks.
 */
#include "widgets/common_rules.h"

#include "core/text.h"

namespace common_rules {

QString valueText(const corvane::Json& value)
{
    // Without this branch a text would come out with the quotes of its JSON form.
    if (value.is_string())
        return corvane::jsonString(value);
    return corvane::dumpJson(value);
}

QStringList valueTexts(const corvane::Json& list)
{
    QStringList texts;
    if (!list.is_array())
        return texts;
    for (const auto& element : list)
        texts.append(valueText(element));
    return texts;
}

bool isNotBlank(const QString& text)
{
    return !corvane::trimText(text).isEmpty();
}

} // namespace common_rules
