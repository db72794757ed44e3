/*
 * Keeps a database row as name and value pairs in insertion order and reads its values by strict
 * kind. Lookups go through one linear search, and an absent column reads as a null QVariant, just
 * like a stored NULL. The typed reads build on that: null gives none or the caller's fallback,
 * while a present value of another kind raises TypeError instead of being converted.
 */
#include "core/row.h"

#include "core/errors.h"

#include <QMetaType>

#include <algorithm>
#include <limits>

namespace corvane {

namespace {

[[noreturn]] void wrongKind(const QString& column, const char* expectedKind)
{
    throw TypeError(typeMismatchMessage(column, QString::fromUtf8(expectedKind)));
}

// The driver hands integers over as qlonglong, code that builds rows often as int.
std::optional<qint64> integerValue(const QVariant& value)
{
    // Bool, text and real values fall to the default and count as no integer; toLongLong alone
    // would convert them silently.
    switch (value.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::Long:
    case QMetaType::UInt:
    case QMetaType::UShort:
        return value.toLongLong();
    case QMetaType::ULongLong:
    case QMetaType::ULong:
        // A value above 9223372036854775807 would turn negative in qint64, so it is refused; that
        // number itself still passes.
        if (value.toULongLong() > quint64(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return value.toLongLong();
    default:
        return std::nullopt;
    }
}

// Entries is deduced const or not, so set gets an iterator it can write through and the const
// reads get a read-only one.
template <typename Entries> auto findEntry(Entries& entries, const QString& column)
{
    return std::find_if(entries.begin(), entries.end(), [&](const auto& e) { return e.first == column; });
}

} // namespace

void Row::set(const QString& column, const QVariant& value)
{
    const auto it = findEntry(_entries, column);
    if (it != _entries.end())
        it->second = value;
    else
        _entries.emplace_back(column, value);
}

void Row::remove(const QString& column)
{
    std::erase_if(_entries, [&](const Entry& e) { return e.first == column; });
}

bool Row::contains(const QString& column) const
{
    return findEntry(_entries, column) != _entries.end();
}

QVariant Row::value(const QString& column) const
{
    const auto it = findEntry(_entries, column);
    return it != _entries.end() ? it->second : QVariant();
}

bool Row::isMissing(const QString& column) const
{
    // The driver gives NULL as a typed null variant, which isNull() reports.
    return value(column).isNull();
}

std::optional<QString> optionalTextValue(const QVariant& value, QAnyStringView column)
{
    if (value.isNull())
        return std::nullopt;
    if (value.metaType().id() != QMetaType::QString)
        wrongKind(column.toString(), "文本");
    // The exact kind check before this makes the cast valid: constData points at the QString held
    // inside the variant.
    return *static_cast<const QString*>(value.constData());
}

std::optional<qint64> optionalIntegerValue(const QVariant& value, QAnyStringView column)
{
    if (value.isNull())
        return std::nullopt;
    const auto number = integerValue(value);
    if (!number)
        wrongKind(column.toString(), "整数");
    return number;
}

std::optional<double> optionalRealValue(const QVariant& value, QAnyStringView column)
{
    if (value.isNull())
        return std::nullopt;
    if (value.metaType().id() == QMetaType::Double || value.metaType().id() == QMetaType::Float)
        return value.toDouble();
    const auto number = integerValue(value);
    if (!number)
        wrongKind(column.toString(), "数字");
    // Integers beyond 2^53 can be rounded here: 9007199254740993 becomes 9007199254740992.
    return double(*number);
}

std::optional<QString> Row::optionalText(const QString& column) const
{
    return optionalTextValue(value(column), column);
}

// Empty text is a present value and is returned as it is; the fallback stands in only for an
// absent or null column.
QString Row::textOr(const QString& column, const QString& fallback) const
{
    return optionalText(column).value_or(fallback);
}

qint64 Row::integerOr(const QString& column, qint64 fallback) const
{
    return optionalIntegerValue(value(column), column).value_or(fallback);
}

double Row::realOr(const QString& column, double fallback) const
{
    return optionalRealValue(value(column), column).value_or(fallback);
}

QStringList Row::columns() const
{
    QStringList names;
    names.reserve(size());
    for (const Entry& e : _entries)
        names.append(e.first);
    return names;
}

} // namespace corvane
