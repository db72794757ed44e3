#include "core/json.h"

#include "core/errors.h"

#include <limits>

namespace corvane {

namespace {

[[noreturn]] void wrongKind(const QString& field, const char* expectedKind)
{
    throw TypeError(typeMismatchMessage(field, QString::fromUtf8(expectedKind)));
}

// The value of a present key, or nullptr when the key is missing (absent or null).
const Json* presentValue(const Json& object, const char* key)
{
    if (!object.is_object())
        return nullptr;
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return nullptr;
    return &*it;
}

} // namespace

Json parseJson(const QByteArray& utf8)
{
    try {
        return Json::parse(utf8.cbegin(), utf8.cend());
    } catch (const Json::exception& error) {
        throw FormatError(QString::fromUtf8(error.what()));
    }
}

Json parseJson(const QString& text)
{
    return parseJson(text.toUtf8());
}

QByteArray dumpJsonUtf8(const Json& value)
{
    // replace: a string holding invalid UTF-8 is written with U+FFFD instead of throwing.
    const std::string text = value.dump(-1, ' ', false, Json::error_handler_t::replace);
    return QByteArray(text.data(), qsizetype(text.size()));
}

QString dumpJson(const Json& value)
{
    return QString::fromUtf8(dumpJsonUtf8(value));
}

bool isMissing(const Json& object, const char* key)
{
    return presentValue(object, key) == nullptr;
}

std::optional<QString> optionalText(const Json& object, const char* key)
{
    const Json* value = presentValue(object, key);
    if (!value)
        return std::nullopt;
    if (!value->is_string())
        wrongKind(QString::fromUtf8(key), "文本");
    return jsonString(*value);
}

QString textOr(const Json& object, const char* key, const QString& fallback)
{
    return optionalText(object, key).value_or(fallback);
}

bool boolOr(const Json& object, const char* key, bool fallback)
{
    const Json* value = presentValue(object, key);
    if (!value)
        return fallback;
    if (!value->is_boolean())
        wrongKind(QString::fromUtf8(key), "布尔值");
    return value->get<bool>();
}

qint64 integerOr(const Json& object, const char* key, qint64 fallback)
{
    const Json* value = presentValue(object, key);
    if (!value)
        return fallback;
    if (value->is_number_unsigned()) {
        const auto number = value->get<std::uint64_t>();
        if (number > std::uint64_t(std::numeric_limits<qint64>::max()))
            wrongKind(QString::fromUtf8(key), "整数");
        return qint64(number);
    }
    // 1.0 is a real number, not an integer, as the files that hold these keys write it.
    if (!value->is_number_integer())
        wrongKind(QString::fromUtf8(key), "整数");
    return value->get<std::int64_t>();
}

double realOr(const Json& object, const char* key, double fallback)
{
    const Json* value = presentValue(object, key);
    if (!value)
        return fallback;
    if (!value->is_number())
        wrongKind(QString::fromUtf8(key), "数字");
    return value->get<double>();
}

QStringList stringList(const Json& array)
{
    if (!array.is_array())
        wrongKind(QStringLiteral("[]"), "列表");
    QStringList list;
    list.reserve(qsizetype(array.size()));
    for (std::size_t i = 0; i < array.size(); ++i) {
        if (!array[i].is_string())
            wrongKind(QStringLiteral("[%1]").arg(i), "文本");
        list.append(jsonString(array[i]));
    }
    return list;
}

Json toJson(const QStringList& list)
{
    Json array = Json::array();
    for (const QString& text : list)
        array.push_back(toJson(text));
    return array;
}

} // namespace corvane
