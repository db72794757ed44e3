#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The library marks the ordered map's empty comparator [[no_unique_address]] only where
// __has_attribute reports it, which clang's does not for that C++-only attribute: the map
// then takes 32 bytes, and every object a 48-byte block of the heap instead of 32. Every
// use of the library comes through this header, so the attribute is given here before the
// map is defined; the assertion below fails to build a file that defined it otherwise.
#include <nlohmann/detail/macro_scope.hpp>
#undef JSON_NO_UNIQUE_ADDRESS
#define JSON_NO_UNIQUE_ADDRESS [[no_unique_address]]
#include <nlohmann/json.hpp>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>

namespace corvane {

using Json = nlohmann::ordered_json;
static_assert(sizeof(Json::object_t) == sizeof(Json::object_t::Container),
              "nlohmann/json.hpp was included before core/json.h");

// Deepest nesting of arrays and objects a parsed text may have. The program writes at most
// four levels; a limit far above that keeps hostile texts from exhausting the stack in the
// recursive walks of a document (writing it, comparing, copying).
inline constexpr std::size_t kMaxJsonDepth = 256;
// The refusal of a deeper text: "JSON 嵌套层数超过 256 层".
QString jsonDepthMessage();

// Parse JSON text (UTF-8); raises FormatError with the parser's message on bad input, and
// with jsonDepthMessage() for nesting deeper than kMaxJsonDepth.
// A long text's long arrays of objects are read in parts side by side, with the one pass's
// result and refusals.
Json parseJson(const QByteArray& utf8);
Json parseJson(const QString& text);
// Where parseJson reads in parts: arrays at the top of a document with at least `minimum`
// bytes of text from their start to the text's end, in up to `parts` parts.
struct JsonParts {
    std::size_t minimum = 0;
    std::size_t parts = 1;
};
inline constexpr std::size_t kPartedJsonBytes = std::size_t(4) << 20;
// parseJson with other bounds of its parts, and in one pass (for the tests of the parts).
Json parseJson(const QByteArray& utf8, const JsonParts& parts);
Json parseJsonInOnePass(const QByteArray& utf8);
// Compact text as stored: no blanks, non-ASCII written as is, 1.0 kept as 1.0.
QString dumpJson(const Json& value);
QByteArray dumpJsonUtf8(const Json& value);

inline Json toJson(const QString& text)
{
    return Json(text.toStdString());
}
inline QString jsonString(const Json& value)
{
    return QString::fromStdString(value.get_ref<const std::string&>());
}

// Typed readers of an object's key. "Missing" is an absent key or null.
// A present value of another kind raises TypeError naming the key.
bool isMissing(const Json& object, const char* key);
QString textOr(const Json& object, const char* key, const QString& fallback);
std::optional<QString> optionalText(const Json& object, const char* key);
bool boolOr(const Json& object, const char* key, bool fallback);
qint64 integerOr(const Json& object, const char* key, qint64 fallback);
double realOr(const Json& object, const char* key, double fallback); // any number

// Whether two member names are equal, eight bytes at a time: names are short, and a call to
// memcmp for each costs more than comparing them here.
inline bool sameKey(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    std::size_t i = 0;
    for (; i + 8 <= a.size(); i += 8) {
        std::uint64_t x = 0;
        std::uint64_t y = 0;
        std::memcpy(&x, a.data() + i, 8);
        std::memcpy(&y, b.data() + i, 8);
        if (x != y)
            return false;
    }
    for (; i < a.size(); ++i) {
        if (a[i] != b[i])
            return false;
    }
    return true;
}

// The members named by `keys` in an object, from one walk over it: the key after the last
// one found is tried first, since stored entries keep their keys in the order they were
// written. Null where the object lacks the key, and for every key of a value that is no
// object; a member whose value is null is given as it is.
template <std::size_t N>
std::array<const Json*, N> memberValues(const Json& object, const std::array<std::string_view, N>& keys)
{
    std::array<const Json*, N> values{};
    if (!object.is_object())
        return values;
    std::size_t next = 0;
    for (const auto& [name, value] : object.get_ref<const Json::object_t&>()) {
        const std::string_view key = name;
        for (std::size_t tried = 0; tried < N; ++tried) {
            const std::size_t k = (next + tried) % N;
            if (sameKey(key, keys[k])) {
                values[k] = &value;
                next = k + 1;
                break;
            }
        }
    }
    return values;
}

// A JSON array of texts <-> QStringList; a non-text element raises TypeError.
QStringList stringList(const Json& array);
Json toJson(const QStringList& list);

} // namespace corvane
