#include "core/json.h"
#include "core/json_writer.h"

#include "core/background_pool.h"
#include "core/errors.h"
#include "core/large_pages.h"
#include "core/parts.h"
#include "core/text.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iterator>
#include <limits>
#include <optional>
#include <string_view>
#include <utility>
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

// Whether a number text that no double holds is small (near zero) rather than large: the
// power of ten of its first non-zero digit is negative.
bool belowSmallest(const char* p, const char* end)
{
    if (*p == '-')
        ++p;
    std::int64_t power = 0; // of the first non-zero digit, before the exponent
    bool found = false;
    for (; p != end && *p >= '0' && *p <= '9'; ++p) {
        if (found)
            ++power;
        else if (*p != '0')
            found = true;
    }
    if (p != end && *p == '.') {
        for (++p; p != end && *p >= '0' && *p <= '9'; ++p) {
            if (found)
                continue;
            --power;
            if (*p != '0')
                found = true;
        }
    }
    std::int64_t exponent = 0;
    if (p != end && (*p == 'e' || *p == 'E')) {
        ++p;
        const bool negativeExponent = *p == '-';
        if (*p == '-' || *p == '+')
            ++p;
        for (; p != end; ++p)
            exponent = std::min<std::int64_t>(exponent * 10 + (*p - '0'), std::int64_t(1) << 40);
        if (negativeExponent)
            exponent = -exponent;
    }
    return power + exponent < 0;
}

// The two-character escapes: the letter after the backslash and the byte it stands for.
constexpr std::array<std::pair<unsigned char, char>, 7> kShortEscapes{
    {{'"', '"'}, {'\\', '\\'}, {'b', '\b'}, {'f', '\f'}, {'n', '\n'}, {'r', '\r'}, {'t', '\t'}}};
// Read: the byte by its letter ("\\/" too, which is never written), or 0.
constexpr std::array<char, 256> kEscapedBytes = [] {
    std::array<char, 256> table{};
    for (const auto& [letter, byte] : kShortEscapes)
        table[letter] = byte;
    table['/'] = '/';
    return table;
}();
// Written: the letter by the byte, or 0 (a \\u escape).
constexpr std::array<char, 256> kEscapeLetters = [] {
    std::array<char, 256> table{};
    for (const auto& [letter, byte] : kShortEscapes)
        table[static_cast<unsigned char>(byte)] = char(letter);
    return table;
}();

// Character classes of the string scanner.
enum : std::uint8_t { Plain, Quote, Backslash, Control, Lead };
constexpr std::array<std::uint8_t, 256> kStringClass = [] {
    std::array<std::uint8_t, 256> table{};
    for (int c = 0; c < 0x20; ++c)
        table[size_t(c)] = Control;
    for (int c = 0x80; c < 0x100; ++c)
        table[size_t(c)] = Lead;
    table['"'] = Quote;
    table['\\'] = Backslash;
    return table;
}();

// Length of the well-formed UTF-8 sequence at p (lead byte 0x80 or above), or 0.
std::size_t utf8SequenceLength(const unsigned char* p, const unsigned char* end)
{
    const unsigned char lead = p[0];
    const auto continuation = [&](std::size_t i, unsigned char low = 0x80, unsigned char high = 0xBF) {
        return std::size_t(end - p) > i && p[i] >= low && p[i] <= high;
    };
    if (lead >= 0xC2 && lead <= 0xDF)
        return continuation(1) ? 2 : 0;
    if (lead >= 0xE0 && lead <= 0xEF) {
        const unsigned char low = lead == 0xE0 ? 0xA0 : 0x80;
        const unsigned char high = lead == 0xED ? 0x9F : 0xBF;
        return continuation(1, low, high) && continuation(2) ? 3 : 0;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        const unsigned char low = lead == 0xF0 ? 0x90 : 0x80;
        const unsigned char high = lead == 0xF4 ? 0x8F : 0xBF;
        return continuation(1, low, high) && continuation(2) && continuation(3) ? 4 : 0;
    }
    return 0;
}

void appendUtf8(std::string& out, char32_t codePoint)
{
    if (codePoint < 0x80) {
        out += char(codePoint);
    } else if (codePoint < 0x800) {
        out += char(0xC0 | (codePoint >> 6));
        out += char(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        out += char(0xE0 | (codePoint >> 12));
        out += char(0x80 | ((codePoint >> 6) & 0x3F));
        out += char(0x80 | (codePoint & 0x3F));
    } else {
        out += char(0xF0 | (codePoint >> 18));
        out += char(0x80 | ((codePoint >> 12) & 0x3F));
        out += char(0x80 | ((codePoint >> 6) & 0x3F));
        out += char(0x80 | (codePoint & 0x3F));
    }
}

// A recursive-descent reader of strict JSON (RFC 8259) straight into the document. It gives
// what the library's own parser gives: the same number kinds (an integer without fraction or
// exponent is unsigned when not negative, signed when negative, a real when it overflows
// 64 bits; a real beyond the double range is refused), a leading byte-order mark skipped,
// strings checked as UTF-8, a repeated key keeping its first place and taking the later
// value. Unlike it, nesting deeper than kMaxJsonDepth is refused, so no later recursive walk
// of the document (writing, comparing, copying) can run out of stack, and a NUL byte after
// the value is refused as any other trailing content (inside a string it is a control
// character, refused by both).
class Reader {
    // Objects up to this width find a repeated key by walking their members.
    static constexpr std::size_t kLinearMembers = 64;
    // Lists from this capacity on grow on large pages (2 MiB of elements).
    static constexpr std::size_t kLargeList = (std::size_t(2) << 20) / sizeof(Json);

public:
    // `parted`: where a long array is read in parts side by side (see partedArray); null:
    // every array in one pass.
    Reader(const QByteArray& utf8, const JsonParts* parted)
        : _begin(reinterpret_cast<const unsigned char*>(utf8.constData()))
        , _p(_begin)
        , _end(_begin + utf8.size())
        , _parted(parted)
    {
    }

    Json document()
    {
        if (_end - _p >= 1 && _p[0] == 0xEF) {
            if (_end - _p < 3 || _p[1] != 0xBB || _p[2] != 0xBF)
                fail("无效的字节顺序标记");
            _p += 3;
        }
        skipBlanks();
        Json root;
        value(
            [&root](auto&&... made) -> Json& { return root = Json(std::forward<decltype(made)>(made)...); });
        skipBlanks();
        // A NUL byte is content like any other: the library's parser stops at one and ignores
        // the rest, which would take a file with more after it for the part before it.
        if (_p != _end)
            fail("文本在值之后还有内容");
        return root;
    }

private:
    [[noreturn]] void fail(const char* reason) const
    {
        throw FormatError(QStringLiteral("JSON 格式错误（第 %1 字节）：%2")
                              .arg(qint64(_p - _begin) + 1)
                              .arg(QString::fromUtf8(reason)));
    }

    static bool isBlank(unsigned char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }

    void skipBlanks()
    {
        while (_p != _end && isBlank(*_p))
            ++_p;
    }

    void expectWord(std::string_view word)
    {
        if (std::size_t(_end - _p) < word.size() || std::memcmp(_p, word.data(), word.size()) != 0)
            fail("无效的字面量");
        _p += word.size();
    }

    // The value at _p, made in its place by `place`, which takes the arguments of a Json
    // constructor and gives the value made. Each value is made once where it stays: moving a
    // document's values from a temporary into their arrays would cost a move and a
    // destruction per element.
    template <typename Place> void value(Place&& place)
    {
        if (_p == _end)
            fail("文本意外结束");
        switch (*_p) {
        case '{':
            object(place(Json::value_t::object));
            return;
        case '[':
            array(place(Json::value_t::array));
            return;
        case '"':
            place(string());
            return;
        case 't':
            expectWord("true");
            place(true);
            return;
        case 'f':
            expectWord("false");
            place(false);
            return;
        case 'n':
            expectWord("null");
            place(nullptr);
            return;
        default:
            if (*_p == '-' || (*_p >= '0' && *_p <= '9')) {
                number(place);
                return;
            }
            fail("意外的字符");
        }
    }

    void enter()
    {
        if (_depth >= kMaxJsonDepth)
            throw FormatError(jsonDepthMessage());
        ++_depth;
    }

    // The elements of the array or members of the object at _p (on its opening bracket),
    // each read by `element`, up to the closing bracket.
    template <typename Element> void elements(char closing, Element&& element)
    {
        enter();
        ++_p;
        skipBlanks();
        if (_p != _end && *_p == closing) {
            ++_p;
            --_depth;
            return;
        }
        restOfElements(closing, element);
    }

    // The rest of an open array or object, from an element (or the blanks before it) up to
    // and past the closing bracket.
    template <typename Element> void restOfElements(char closing, Element&& element)
    {
        for (;;) {
            skipBlanks();
            element();
            skipBlanks();
            if (_p == _end)
                fail("文本意外结束");
            if (*_p == ',') {
                ++_p;
                continue;
            }
            if (*_p != closing)
                fail(closing == ']' ? "应为 \",\" 或 \"]\"" : "应为 \",\" 或 \"}\"");
            ++_p;
            --_depth;
            return;
        }
    }

    // The elements of the array at _p into `result`, an empty array. Each element is made in
    // the list itself; the list stays where it is while an element is read, as its
    // document's values are made in place too.
    void array(Json& result)
    {
        auto& list = *result.get_ptr<Json::array_t*>();
        const auto place = [&list](auto&&... made) -> Json& {
            if (list.size() == list.capacity() && list.capacity() >= kLargeList)
                growLarge(list);
            return list.emplace_back(std::forward<decltype(made)>(made)...);
        };
        if (_parted && _depth < kPartedDepth && std::size_t(_end - _p) >= _parted->minimum &&
            partedArray(list, place))
            return;
        elements(']', [&] { value(place); });
    }

    // How a part of a long array ended. Reached: on the start of an element at the next
    // part's start; Closed: after the array's closing bracket; Overran: on the start of an
    // element past the next part's start, which was then not an element's start; Failed:
    // on a refusal (or stopped early), which the one pass then meets again or not at all.
    enum class PartEnd { Reached, Closed, Overran, Failed };
    struct Part {
        const unsigned char* start = nullptr;
        const unsigned char* ended = nullptr;
        PartEnd end = PartEnd::Failed;
        Json::array_t elements;
    };

    // Where a later part of [from, _end) may begin near `at`: on the "{" of an object that
    // follows "}" and "," (blanks between), within a short search. A guess inside a string
    // or a nested array is found out when the part before does not end exactly there.
    const unsigned char* guessElementStart(const unsigned char* from, const unsigned char* at) const
    {
        const unsigned char* last = std::min(_end, at + kGuessReach);
        for (const unsigned char* p = at; p < last;) {
            const auto* comma = static_cast<const unsigned char*>(std::memchr(p, ',', std::size_t(last - p)));
            if (comma == nullptr)
                return nullptr;
            const unsigned char* before = comma;
            while (before > from && isBlank(before[-1]))
                --before;
            const unsigned char* after = comma + 1;
            while (after < _end && isBlank(*after))
                ++after;
            if (before > from && before[-1] == '}' && after < _end && *after == '{')
                return after;
            p = comma + 1;
        }
        return nullptr;
    }

    // Reads part `part` from its start: its elements up to `stop` (the next part's start;
    // _end for the last part) or the array's end. `depth` is the array's own.
    void readPart(Part& part, const unsigned char* stop, std::size_t depth,
                  const std::atomic<bool>& stopped) const
    {
        Reader reader(*this, part.start, depth);
        const auto place = [&part](auto&&... made) -> Json& {
            return part.elements.emplace_back(std::forward<decltype(made)>(made)...);
        };
        try {
            for (;;) {
                if (stopped.load(std::memory_order_relaxed))
                    return;
                reader.value(place);
                reader.skipBlanks();
                if (reader._p == _end)
                    return;
                if (*reader._p == ']') {
                    part.ended = reader._p + 1;
                    part.end = PartEnd::Closed;
                    return;
                }
                if (*reader._p != ',')
                    return;
                ++reader._p;
                reader.skipBlanks();
                if (stop != _end && reader._p >= stop) {
                    part.ended = reader._p;
                    part.end = reader._p == stop ? PartEnd::Reached : PartEnd::Overran;
                    return;
                }
            }
        } catch (...) {
            part.end = PartEnd::Failed; // the one pass meets it again, with its own refusal
        }
    }

    // A long array of objects (at _p, on its bracket) read in parts side by side, each part
    // from a guessed element start: a part counts only where the part before it ended
    // exactly on its start, so the elements are always the one pass's. From the first part
    // that does not end so, the rest is read in one pass (which gives a refusal as the one
    // pass gives it). False, with nothing read, where the array is not one to part.
    template <typename Place> bool partedArray(Json::array_t& list, const Place& place)
    {
        const unsigned char* first = _p + 1;
        while (first < _end && isBlank(*first))
            ++first;
        if (first == _end || *first != '{')
            return false;
        const std::size_t count = std::max<std::size_t>(1, _parted->parts);
        std::vector<Part> parts;
        parts.reserve(count);
        parts.emplace_back().start = first;
        for (std::size_t k = 1; k < count; ++k) {
            const unsigned char* at = first + std::size_t(_end - first) * k / count;
            if (at <= parts.back().start)
                continue;
            if (const unsigned char* start = guessElementStart(first, at);
                start && start > parts.back().start)
                parts.emplace_back().start = start;
        }
        if (parts.size() < 2)
            return false;

        enter();
        const std::size_t depth = _depth;
        std::atomic<bool> stopped = false;
        runEach(parts.size(), [&](std::size_t k) {
            readPart(parts[k], k + 1 < parts.size() ? parts[k + 1].start : _end, depth, stopped);
            // The first part always counts: where it does not reach the second, no other will.
            if (k == 0 && parts[0].end != PartEnd::Reached)
                stopped.store(true, std::memory_order_relaxed);
        });

        std::size_t total = 0;
        std::size_t counted = 0;
        while (counted < parts.size()) {
            total += parts[counted].elements.size();
            if (parts[counted++].end != PartEnd::Reached)
                break;
        }
        list.reserve(total);
        if (list.capacity() >= kLargeList)
            preferLargePages(list.data(), list.capacity() * sizeof(Json));
        for (std::size_t k = 0; k < counted; ++k) {
            Part& part = parts[k];
            if (part.end == PartEnd::Failed) {
                // Its elements are read again in the one pass, from the part's start.
                _p = part.start;
                break;
            }
            std::move(part.elements.begin(), part.elements.end(), std::back_inserter(list));
            Json::array_t().swap(part.elements);
            _p = part.ended;
            if (part.end == PartEnd::Closed) {
                --_depth;
                return true;
            }
        }
        // On an element's start within the array: the rest in one pass.
        restOfElements(']', [&] { value(place); });
        return true;
    }

    // A long list doubles into a block on large pages: its elements are written once from
    // start to end, and faulting the block in 4 KiB pieces costs more than the writing.
    static void growLarge(Json::array_t& list)
    {
        Json::array_t larger;
        larger.reserve(2 * list.capacity());
        preferLargePages(larger.data(), larger.capacity() * sizeof(Json));
        std::move(list.begin(), list.end(), std::back_inserter(larger));
        list.swap(larger);
    }

    // An object's members wait on a stack of their own until the object ends; the object is
    // then made with room for exactly those members. An ordered object is a vector of pairs
    // with constant keys, so each regrowth would copy every key, and room reserved on a guess
    // costs memory on small objects.
    void object(Json& result)
    {
        const std::size_t first = _members.size();
        elements('}', [&] {
            if (_p == _end)
                fail("文本意外结束");
            if (*_p != '"')
                fail("应为键名");
            std::string key = string();
            skipBlanks();
            if (_p == _end || *_p != ':')
                fail("应为 \":\"");
            ++_p;
            skipBlanks();
            // The stack of members grows while a member is read, so the member is made
            // beside it and then moved there.
            std::optional<Json> member;
            value([&member](auto&&... made) -> Json& {
                return member.emplace(std::forward<decltype(made)>(made)...);
            });
            _members.emplace_back(std::move(key), std::move(*member));
        });
        close(first, *result.get_ptr<Json::object_t*>());
    }

    // The members of the object that starts at `first` on the stack into `members`, empty.
    void close(std::size_t first, Json::object_t& members)
    {
        const std::size_t count = _members.size() - first;
        // An empty object, the most frequent one, has nothing to place.
        if (count == 0)
            return;
        members.reserve(count);
        // The ordered map finds a key by walking its members: a wide object finds its repeated
        // keys through an index of its own, or it costs the square of its width.
        if (count > kLinearMembers) {
            auto& list = static_cast<Json::object_t::Container&>(members);
            // An open-addressing table of places in the list (plus one; 0 is free), at most
            // half full.
            std::size_t tableSize = 128;
            while (tableSize < 2 * count)
                tableSize *= 2;
            std::vector<std::uint32_t> table(tableSize, 0);
            const std::hash<std::string_view> hash;
            for (auto it = _members.begin() + std::ptrdiff_t(first); it != _members.end(); ++it) {
                const std::string_view key(it->first);
                std::size_t slot = hash(key) & (tableSize - 1);
                while (table[slot] != 0 && list[table[slot] - 1].first != key)
                    slot = (slot + 1) & (tableSize - 1);
                if (table[slot] != 0) {
                    list[table[slot] - 1].second = std::move(it->second);
                    continue;
                }
                list.emplace_back(std::move(it->first), std::move(it->second));
                table[slot] = std::uint32_t(list.size());
            }
            _members.resize(first);
            return;
        }
        // Keys seen so far, by a one-bit hash: a key whose bit is clear is new for certain.
        std::uint64_t seen = 0;
        for (auto it = _members.begin() + std::ptrdiff_t(first); it != _members.end(); ++it) {
            const std::string& key = it->first;
            const std::uint64_t bit = std::uint64_t(1)
                                      << ((key.size() * 7 + (key.empty() ? 0 : unsigned(key.back()))) & 63);
            if (seen & bit) {
                if (auto found = members.find(key); found != members.end()) {
                    found->second = std::move(it->second);
                    continue;
                }
            }
            seen |= bit;
            members.Json::object_t::Container::emplace_back(std::move(it->first), std::move(it->second));
        }
        _members.resize(first);
    }

    unsigned hexDigit(unsigned char c) const
    {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        fail("无效的 \\u 转义");
    }

    // Four hex digits after "\u" at _p.
    char32_t unit()
    {
        if (_end - _p < 4)
            fail("无效的 \\u 转义");
        char32_t result = 0;
        for (int i = 0; i < 4; ++i)
            result = (result << 4) | hexDigit(_p[i]);
        _p += 4;
        return result;
    }

    // The string at _p (on its opening quote).
    std::string string()
    {
        ++_p;
        const unsigned char* start = _p;
        // Plain text up to the closing quote is taken as one piece.
        for (;;) {
            while (_p != _end && kStringClass[*_p] == Plain)
                ++_p;
            if (_p == _end)
                fail("字符串没有结束");
            const std::uint8_t kind = kStringClass[*_p];
            if (kind == Quote) {
                std::string result(reinterpret_cast<const char*>(start), std::size_t(_p - start));
                ++_p;
                return result;
            }
            if (kind != Lead)
                break;
            const std::size_t length = utf8SequenceLength(_p, _end);
            if (length == 0)
                fail("无效的 UTF-8 字节");
            _p += length;
        }
        std::string result(reinterpret_cast<const char*>(start), std::size_t(_p - start));
        for (;;) {
            const unsigned char* run = _p;
            while (_p != _end && kStringClass[*_p] == Plain)
                ++_p;
            result.append(reinterpret_cast<const char*>(run), std::size_t(_p - run));
            if (_p == _end)
                fail("字符串没有结束");
            switch (kStringClass[*_p]) {
            case Quote:
                ++_p;
                return result;
            case Control:
                fail("字符串中有未转义的控制字符");
            case Lead: {
                const std::size_t length = utf8SequenceLength(_p, _end);
                if (length == 0)
                    fail("无效的 UTF-8 字节");
                result.append(reinterpret_cast<const char*>(_p), length);
                _p += length;
                break;
            }
            default:
                escape(result);
            }
        }
    }

    // The escape at _p (on its backslash), appended to out.
    void escape(std::string& out)
    {
        ++_p;
        if (_p == _end)
            fail("字符串没有结束");
        const unsigned char c = *_p++;
        if (const char byte = kEscapedBytes[c]) {
            out += byte;
            return;
        }
        if (c != 'u') {
            --_p;
            fail("无效的转义");
        }
        char32_t codePoint = unit();
        if (codePoint >= 0xDC00 && codePoint <= 0xDFFF)
            fail("低位代理项前没有高位代理项");
        if (codePoint >= 0xD800 && codePoint <= 0xDBFF) {
            if (_end - _p < 2 || _p[0] != '\\' || _p[1] != 'u')
                fail("高位代理项后没有低位代理项");
            _p += 2;
            const char32_t low = unit();
            if (low < 0xDC00 || low > 0xDFFF)
                fail("高位代理项后没有低位代理项");
            codePoint = 0x10000 + ((codePoint - 0xD800) << 10) + (low - 0xDC00);
        }
        appendUtf8(out, codePoint);
    }

    template <typename Place> void number(Place&& place)
    {
        const unsigned char* start = _p;
        const auto digits = [&] {
            const unsigned char* from = _p;
            while (_p != _end && *_p >= '0' && *_p <= '9')
                ++_p;
            return _p != from;
        };
        const bool negative = *_p == '-';
        if (negative)
            ++_p;
        if (_p != _end && *_p == '0')
            ++_p;
        else if (!digits())
            fail("无效的数字");
        bool whole = true;
        if (_p != _end && *_p == '.') {
            ++_p;
            whole = false;
            if (!digits())
                fail("无效的数字");
        }
        if (_p != _end && (*_p == 'e' || *_p == 'E')) {
            ++_p;
            whole = false;
            if (_p != _end && (*_p == '+' || *_p == '-'))
                ++_p;
            if (!digits())
                fail("无效的数字");
        }
        const char* first = reinterpret_cast<const char*>(start);
        const char* last = reinterpret_cast<const char*>(_p);
        if (whole) {
            if (negative) {
                std::int64_t number = 0;
                if (std::from_chars(first, last, number).ec == std::errc()) {
                    place(number);
                    return;
                }
            } else {
                std::uint64_t number = 0;
                if (std::from_chars(first, last, number).ec == std::errc()) {
                    place(number);
                    return;
                }
            }
        }
        double number = 0;
        if (std::from_chars(first, last, number).ec != std::errc()) {
            // Out of range: beyond the largest double, which is refused, or below half the
            // smallest subnormal, which reads as zero, as the library's parser has them.
            if (!belowSmallest(first, last)) {
                _p = start;
                fail("数字超出范围");
            }
            number = negative ? -0.0 : 0.0;
        }
        place(number);
    }

    // A reader of one part of the array that `whole` reads, at `start`, inside that array:
    // its offsets count from the same text's start; it reads its own arrays in one pass.
    Reader(const Reader& whole, const unsigned char* start, std::size_t depth)
        : _begin(whole._begin)
        , _p(start)
        , _end(whole._end)
        , _depth(depth)
    {
    }

    // Arrays are read in parts only this near the document's top (the root's, or a member's
    // of the root), where a document keeps its long lists.
    static constexpr std::size_t kPartedDepth = 2;
    // How far past a part's even start its first element is looked for.
    static constexpr std::size_t kGuessReach = std::size_t(1) << 20;

    const unsigned char* _begin;
    const unsigned char* _p;
    const unsigned char* _end;
    std::size_t _depth = 0;
    const JsonParts* _parted = nullptr;
    std::vector<std::pair<std::string, Json>> _members; // of the open objects, innermost last
};

constexpr char kHexDigits[] = "0123456789abcdef";

} // namespace

Json parseJson(const QByteArray& utf8)
{
    static const JsonParts parts{kPartedJsonBytes, partsFor(kPartedJsonBytes, 0)};
    return Reader(utf8, &parts).document();
}

Json parseJson(const QByteArray& utf8, const JsonParts& parts)
{
    return Reader(utf8, &parts).document();
}

Json parseJsonInOnePass(const QByteArray& utf8)
{
    return Reader(utf8, nullptr).document();
}

Json parseJson(const QString& text)
{
    return parseJson(text.toUtf8());
}

void JsonWriter::grow(qsizetype size)
{
    _out.reserve(std::max(2 * _out.capacity(), _out.size() + size));
    // The room not yet written is filled once from start to end.
    preferLargePages(_out.constData() + _out.size(), std::size_t(_out.capacity() - _out.size()));
}

void JsonWriter::string(std::string_view text)
{
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    // Text that is not UTF-8 is written by the library, which puts U+FFFD for each bad piece.
    for (const auto* q = p; q != end;) {
        if (*q < 0x80) {
            ++q;
            continue;
        }
        const std::size_t length = utf8SequenceLength(q, end);
        if (length == 0) {
            const std::string written =
                Json(std::string(text)).dump(-1, ' ', false, Json::error_handler_t::replace);
            put(written.data(), qsizetype(written.size()));
            return;
        }
        q += length;
    }
    raw('"');
    while (p != end) {
        const auto* run = p;
        while (p != end && (kStringClass[*p] == Plain || kStringClass[*p] == Lead))
            ++p;
        put(reinterpret_cast<const char*>(run), qsizetype(p - run));
        if (p == end)
            break;
        const unsigned char c = *p++;
        if (const char letter = kEscapeLetters[c]) {
            const char escaped[2] = {'\\', letter};
            put(escaped, 2);
        } else {
            const char escaped[6] = {'\\', 'u', '0', '0', kHexDigits[c >> 4], kHexDigits[c & 15]};
            put(escaped, 6);
        }
    }
    raw('"');
}

void JsonWriter::text(const QString& text)
{
    // Text without surrogates is encoded and escaped straight into the output: no UTF-8 copy
    // of each text on the way. A surrogate (paired or not) takes the way through toUtf8(),
    // whose form for a lone one this keeps.
    const char16_t* const begin = QStringView(text).utf16();
    const char16_t* const end = begin + text.size();
    for (const char16_t* c = begin; c != end; ++c) {
        if (*c >= 0xD800 && *c < 0xE000) {
            const QByteArray utf8 = text.toUtf8();
            string(std::string_view(utf8.constData(), std::size_t(utf8.size())));
            return;
        }
    }
    // At most six bytes a unit (a \u escape), and the quotes.
    const qsizetype most = 6 * text.size() + 2;
    if (_out.capacity() - _out.size() < most)
        grow(most);
    const qsizetype start = _out.size();
    char* const first = _out.data() + start;
    char* out = first;
    *out++ = '"';
    for (const char16_t* at = begin; at != end; ++at) {
        const char16_t c = *at;
        if (c < 0x80) {
            if (kStringClass[c] == Plain) {
                *out++ = char(c);
            } else if (const char letter = kEscapeLetters[c]) {
                *out++ = '\\';
                *out++ = letter;
            } else {
                const char escaped[6] = {'\\', 'u', '0', '0', kHexDigits[c >> 4], kHexDigits[c & 15]};
                out = std::copy(std::begin(escaped), std::end(escaped), out);
            }
        } else {
            out = writeUtf8Unit(out, c);
        }
    }
    *out++ = '"';
    _out.resize(start + (out - first));
}

void JsonWriter::integer(std::int64_t number)
{
    char digits[24];
    const auto result = std::to_chars(std::begin(digits), std::end(digits), number);
    put(digits, qsizetype(result.ptr - digits));
}

void JsonWriter::unsignedInteger(std::uint64_t number)
{
    char digits[24];
    const auto result = std::to_chars(std::begin(digits), std::end(digits), number);
    put(digits, qsizetype(result.ptr - digits));
}

void JsonWriter::real(double number)
{
    if (!std::isfinite(number)) {
        raw("null");
        return;
    }
    // The library's own shortest form, so that 1.0 stays "1.0" and the bytes match its writer.
    char digits[64];
    const char* end = nlohmann::detail::to_chars(std::begin(digits), std::end(digits), number);
    put(digits, qsizetype(end - digits));
}

void JsonWriter::value(const Json& value)
{
    switch (value.type()) {
    case Json::value_t::null:
        raw("null");
        return;
    case Json::value_t::boolean:
        if (value.get<bool>())
            raw("true");
        else
            raw("false");
        return;
    case Json::value_t::number_integer:
        integer(value.get<std::int64_t>());
        return;
    case Json::value_t::number_unsigned:
        unsignedInteger(value.get<std::uint64_t>());
        return;
    case Json::value_t::number_float:
        real(value.get<double>());
        return;
    case Json::value_t::string:
        string(value.get_ref<const std::string&>());
        return;
    case Json::value_t::array: {
        raw('[');
        bool first = true;
        for (const Json& element : value) {
            if (!first)
                raw(',');
            first = false;
            this->value(element);
        }
        raw(']');
        return;
    }
    case Json::value_t::object: {
        raw('{');
        bool first = true;
        for (const auto& [key, member] : value.get_ref<const Json::object_t&>()) {
            if (!first)
                raw(',');
            first = false;
            string(key);
            raw(':');
            this->value(member);
        }
        raw('}');
        return;
    }
    default: {
        // Binary and discarded values, which no parsed text holds.
        const std::string written = value.dump(-1, ' ', false, Json::error_handler_t::replace);
        put(written.data(), qsizetype(written.size()));
    }
    }
}

QByteArray dumpJsonUtf8(const Json& value)
{
    QByteArray text;
    JsonWriter(text).value(value);
    return text;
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
