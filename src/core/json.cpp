#include "core/json.h"

#include "core/errors.h"

#include <limits>
#include <vector>

namespace corvane {

QString jsonDepthMessage()
{
    return QStringLiteral("JSON 嵌套层数超过 %1 层").arg(kMaxJsonDepth);
}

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

// Builds the document as the library's own parser does, with two differences:
// - an object's members wait on a stack of their own until the object ends, and the object
//   is then made with room for exactly those members. An ordered object is a vector of
//   pairs with constant keys, so each regrowth copies every key (whole-data texts decoded
//   several times slower), and room reserved on a guess costs memory on small objects.
// - nesting deeper than kMaxJsonDepth is refused, so no later recursive walk of the
//   document (writing, comparing, copying) can run out of stack.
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
    bool start_object(std::size_t) override { return open(Json::object()); }
    bool key(string_t& key) override
    {
        _key = std::move(key);
        return true;
    }
    bool end_object() override
    {
        Frame frame = std::move(_open.back());
        _open.pop_back();
        auto& members = *frame.value.get_ptr<Json::object_t*>();
        members.reserve(_members.size() - frame.firstMember);
        for (auto it = _members.begin() + std::ptrdiff_t(frame.firstMember); it != _members.end(); ++it) {
            // A repeated key keeps its first place and takes the later value, as the
            // library's parser gives it.
            auto found = members.find(it->first);
            if (found != members.end())
                found->second = std::move(it->second);
            else
                members.Json::object_t::Container::emplace_back(std::move(it->first), std::move(it->second));
        }
        _members.resize(frame.firstMember);
        return put(std::move(frame.value), std::move(frame.key));
    }
    bool start_array(std::size_t) override { return open(Json::array()); }
    bool end_array() override
    {
        Frame frame = std::move(_open.back());
        _open.pop_back();
        return put(std::move(frame.value), std::move(frame.key));
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error) override
    {
        throw FormatError(QString::fromUtf8(error.what()));
    }

private:
    // An object or array being filled, with the key it will go under in an enclosing object.
    struct Frame {
        Json value;
        std::string key;
        std::size_t firstMember = 0; // objects: where its members start on _members
    };

    bool open(Json&& container)
    {
        if (_open.size() >= kMaxJsonDepth)
            throw FormatError(jsonDepthMessage());
        _open.push_back(Frame{std::move(container), std::move(_key), _members.size()});
        return true;
    }

    bool put(Json&& value, std::string&& key)
    {
        if (_open.empty())
            _root = std::move(value);
        else if (Json& inner = _open.back().value; inner.is_array())
            inner.get_ptr<Json::array_t*>()->push_back(std::move(value));
        else
            _members.emplace_back(std::move(key), std::move(value));
        return true;
    }
    template <typename Value> bool put(Value&& value)
    {
        return put(Json(std::forward<Value>(value)), std::move(_key));
    }

    Json& _root;
    std::vector<Frame> _open;                           // innermost last
    std::vector<std::pair<std::string, Json>> _members; // of the open objects, innermost last
    std::string _key;                                   // the key just read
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
