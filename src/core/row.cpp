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
        if (value.toULongLong() > quint64(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return value.toLongLong();
    default:
        return std::nullopt;
    }
}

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

std::optional<QString> Row::optionalText(const QString& column) const
{
    const QVariant v = value(column);
    if (v.isNull())
        return std::nullopt;
    if (v.metaType().id() != QMetaType::QString)
        wrongKind(column, "文本");
    return v.toString();
}

QString Row::textOr(const QString& column, const QString& fallback) const
{
    return optionalText(column).value_or(fallback);
}

qint64 Row::integerOr(const QString& column, qint64 fallback) const
{
    const QVariant v = value(column);
    if (v.isNull())
        return fallback;
    const auto number = integerValue(v);
    if (!number)
        wrongKind(column, "整数");
    return *number;
}

double Row::realOr(const QString& column, double fallback) const
{
    const QVariant v = value(column);
    if (v.isNull())
        return fallback;
    if (v.metaType().id() == QMetaType::Double || v.metaType().id() == QMetaType::Float)
        return v.toDouble();
    const auto number = integerValue(v);
    if (!number)
        wrongKind(column, "数字");
    return double(*number);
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
