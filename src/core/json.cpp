#include "core/json.h"

#include "core/errors.h"

#include <limits>
#include <vector>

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

// Builds the document as the library's own parser does, but gives every object room for
// the keys of a table row at once: an ordered object is a vector of pairs with constant
// keys, so each regrowth copies every key, which made whole-data texts decode several
// times slower than with the library's parse.
class DocumentBuilder final : public nlohmann::json_sax<Json> {
public:
    explicit DocumentBuilder(Json& root)
        : _root(root)
    {
    }

    bool null() override { return put(nullptr); }
    bool boolean(bool value) override { return put(value); }
    bool number_integer(number_integer_t value) override { return put(value); }
    bool number_unsigned(number_unsigned_t value) override { return put(value); }
    bool number_float(number_float_t value, const string_t&) override { return put(value); }
    bool string(string_t& value) override { return put(std::move(value)); }
    bool binary(binary_t& value) override { return put(Json::binary(std::move(value))); }
    bool start_object(std::size_t size) override
    {
        put(Json::object());
        _last->get_ptr<Json::object_t*>()->reserve(size != std::size_t(-1) ? size : kRowKeys);
        _open.push_back(_last);
        return true;
    }
    bool key(string_t& key) override
    {
        _slot = &(*_open.back())[std::move(key)];
        return true;
    }
    bool end_object() override
    {
        _open.pop_back();
        return true;
    }
    bool start_array(std::size_t size) override
    {
        put(Json::array());
        if (size != std::size_t(-1))
            _last->get_ptr<Json::array_t*>()->reserve(size);
        _open.push_back(_last);
        return true;
    }
    bool end_array() override
    {
        _open.pop_back();
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error) override
    {
        throw FormatError(QString::fromUtf8(error.what()));
    }

private:
    static constexpr std::size_t kRowKeys = 16; // the widest table row

    template <typename Value> bool put(Value&& value)
    {
        if (_open.empty()) {
            _root = Json(std::forward<Value>(value));
            _last = &_root;
        } else if (Json* array = _open.back(); array->is_array()) {
            auto* elements = array->get_ptr<Json::array_t*>();
            elements->emplace_back(std::forward<Value>(value));
            _last = &elements->back();
        } else {
            *_slot = Json(std::forward<Value>(value));
            _last = _slot;
        }
        return true;
    }

    Json& _root;
    std::vector<Json*> _open; // the objects and arrays being filled, innermost last
    Json* _slot = nullptr;    // the value of the key just read
    Json* _last = nullptr;    // the value just put
};

} // namespace

Json parseJson(const QByteArray& utf8)
{
    try {
        Json document;
        DocumentBuilder builder(document);
        Json::sax_parse(utf8.cbegin(), utf8.cend(), &builder);
        return document;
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
