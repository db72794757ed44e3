// The JSON reader and writer beside the library's own. The reader accepts and refuses
// exactly what the library's parser does and gives the same document (key order, number
// kinds, the bits of reals), except that it refuses nesting deeper than its limit with its
// own message, and any text with a NUL byte (the library stops at one outside a string).
// The writer gives the library's writer's bytes, for what was read and for the input taken
// as one text (not always UTF-8), and what it writes reads back as an equal document. Read
// with its arrays in parts, a text gives what the one pass gives.

#include "fuzz_support.h"

#include "core/errors.h"
#include "core/json.h"
#include "core/same_json.h"

#include <optional>
#include <utility>
#include <vector>

using namespace corvane;

namespace {

constexpr auto replace = Json::error_handler_t::replace;

// Deepest nesting of arrays and objects, without recursion.
std::size_t depthOf(const Json& root)
{
    std::size_t deepest = 0;
    std::vector<std::pair<const Json*, std::size_t>> pending{{&root, 0}};
    while (!pending.empty()) {
        const auto [value, depth] = pending.back();
        pending.pop_back();
        if (!value->is_structured())
            continue;
        deepest = std::max(deepest, depth + 1);
        for (const Json& inner : *value)
            pending.emplace_back(&inner, depth + 1);
    }
    return deepest;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray text = fuzz::bytes(data, size);
    const std::string raw(text.constData(), std::size_t(text.size()));
    FUZZ_CHECK(dumpJsonUtf8(Json(raw)) == QByteArray::fromStdString(Json(raw).dump(-1, ' ', false, replace)),
               QString::fromLatin1(text.toHex()));

    std::optional<Json> ours;
    QString refusal;
    try {
        ours = parseJson(text);
    } catch (const FormatError& error) {
        refusal = error.message();
    }
    std::optional<Json> library;
    try {
        library = Json::parse(text.cbegin(), text.cend());
    } catch (const Json::exception&) {
        // parse_error, and out_of_range for a number beyond the double range
    }

    // Read in parts, wherever the parts were guessed to begin, the text gives the one
    // pass's document or its refusal.
    {
        std::optional<Json> parted;
        QString partedRefusal;
        try {
            parted = parseJson(text, JsonParts{0, 2 + size % 7});
        } catch (const FormatError& error) {
            partedRefusal = error.message();
        }
        FUZZ_CHECK(parted.has_value() == ours.has_value() && partedRefusal == refusal &&
                       (!parted || test::sameDocument(*parted, *ours)),
                   partedRefusal + QStringLiteral(" / ") + refusal);
    }

    // A NUL is never JSON: outside a string it is content where none may be, inside one an
    // unescaped control character.
    if (text.contains('\0')) {
        FUZZ_CHECK(!ours, QString::fromLatin1(text.toHex()));
        return 0;
    }
    if (library && depthOf(*library) > kMaxJsonDepth) {
        FUZZ_CHECK(!ours && refusal == jsonDepthMessage(), refusal);
        return 0;
    }
    FUZZ_CHECK(ours.has_value() == library.has_value(), refusal);
    if (!ours)
        return 0;
    FUZZ_CHECK(test::sameDocument(*ours, *library),
               QString::fromStdString(ours->dump() + "\n" + library->dump()));
    const QByteArray written = dumpJsonUtf8(*ours);
    FUZZ_CHECK(written == QByteArray::fromStdString(library->dump(-1, ' ', false, replace)),
               QString::fromUtf8(written));
    // Read back, the text gives an equal document; "-0" comes back as an unsigned 0, as it
    // does from the library's parser.
    const Json again = parseJson(written);
    FUZZ_CHECK(again == *ours && test::sameDocument(again, Json::parse(written.cbegin(), written.cend())),
               QString::fromUtf8(written));
    return 0;
}
