#pragma once

// Reading and writing rules shared by the record types (not part of their interface).

#include "core/clock.h"
#include "core/json.h"
#include "core/moment.h"

#include <QList>

#include <QString>
#include <QVariant>

#include <optional>

namespace corvane::records {

// A text to store: never a null QString, which the SQL driver would bind as NULL.
QString storedText(const QString& text);

// A moment or date text through the ISO reader (FormatError on refusal); a missing value
// is `clock`'s present moment.
Moment momentOrNow(const std::optional<QString>& text, const Clock& clock);
// The same, none when missing.
std::optional<Moment> optionalMoment(const std::optional<QString>& text);

// The integer a row value holds; none for a missing value, a text or a real.
std::optional<qint64> integerValue(const QVariant& value);

// Flags are stored as 1 or 0: set exactly when the value is the integer 1 (a missing
// value, a text or a real is not).
bool isIntegerOne(const QVariant& value);

// Narrows a read integer to int; FormatError naming the field when out of range.
int checkedInt(qint64 value, const QString& field);

// Text of a key of a stored object: a text as it is, any other value as its JSON text
// (12 -> "12", 1.0 -> "1.0", true -> "true"); an absent key or null -> "".
QString valueText(const Json& object, const char* key);

// A stored array of objects as records kept as read, element by element in list order (a
// value that is no array gives none), and back.
template <typename Record> QList<Record> recordsFromArray(const Json& array)
{
    QList<Record> records;
    if (!array.is_array())
        return records;
    records.reserve(qsizetype(array.size()));
    for (const Json& object : array)
        records.append(Record(object));
    return records;
}
template <typename Record> Json arrayOfRecords(const QList<Record>& records)
{
    Json array = Json::array();
    for (const Record& record : records)
        array.push_back(record.json());
    return array;
}

} // namespace corvane::records
