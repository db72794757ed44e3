// The JSON parse: it accepts and refuses exactly what the library's own parser does, and
// gives an equal document (same key order), except that it refuses nesting deeper than
// its limit with its own message. What it accepts writes a text that parses as the same.

#include "fuzz_support.h"

#include "core/errors.h"
#include "core/json.h"

#include <optional>
#include <utility>
#include <vector>

using namespace corvane;

namespace {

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

    if (library && depthOf(*library) > kMaxJsonDepth) {
        FUZZ_CHECK(!ours && refusal == jsonDepthMessage(), refusal);
        return 0;
    }
    FUZZ_CHECK(ours.has_value() == library.has_value(), refusal);
    if (!ours)
        return 0;
    FUZZ_CHECK(*ours == *library, QString::fromStdString(ours->dump() + "\n" + library->dump()));
    const QByteArray written = dumpJsonUtf8(*ours);
    FUZZ_CHECK(parseJson(written) == *ours, QString::fromUtf8(written));
    return 0;
}
