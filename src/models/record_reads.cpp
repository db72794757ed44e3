/*
 * Holds the conversions between stored values and typed fields. Moments and integers that are
 * absent stay distinct from ones that are refused: the optional readers return none, while
 * checkedInt() throws.
 */
#include "models/record_reads.h"

#include "core/errors.h"

#include <limits>

namespace corvane::records {

QString storedText(const QString& text)
{
    return text.isNull() ? QStringLiteral("") : text;
}

Moment momentOrNow(const std::optional<QString>& text, const Clock& clock)
{
    return text ? readIsoMoment(*text) : clock.now();
}

std::optional<Moment> optionalMoment(const std::optional<QString>& text)
{
    if (!text)
        return std::nullopt;
    return readIsoMoment(*text);
}

std::optional<qint64> integerValue(const QVariant& value)
{
    // Goes by the held type, not by whether a conversion would work: the text "1", the real 1.0
    // and the boolean true all give none.
    switch (value.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::ULongLong:
    case QMetaType::UInt:
    case QMetaType::ULong:
        return value.toLongLong();
    default:
        return std::nullopt;
    }
}

bool isIntegerOne(const QVariant& value)
{
    // An empty optional never equals 1, so a missing value gives false.
    return integerValue(value) == 1;
}

int checkedInt(qint64 value, const QString& field)
{
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        throw FormatError(QStringLiteral("整数超出范围: ") + field);
    return int(value);
}

QString valueText(const Json& object, const char* key)
{
    if (isMissing(object, key))
        return {};
    const Json& value = object.at(key);
    return value.is_string() ? jsonString(value) : dumpJson(value);
}

} // namespace corvane::records
