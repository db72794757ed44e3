#pragma once

#include "core/json.h"
#include "exchange/csv_file.h"

#include <optional>
#include <string>
#include <string_view>

namespace corvane {

// A stored field's text as UTF-8, for exports that write thousands of stored entries: the
// text of a text as it stands, of a number or a flag its JSON text (a whole or half number
// in its shortest form), nothing for an absent or null field. `slashForBar` writes "／" for
// each "|" of a text. False for an array or an object, whose text the string's way gives.
bool appendStoredText(std::string& out, const Json* value, bool slashForBar = false);

// The same text as a view, as a reader of the field's string sees it: a text's own bytes
// without a leading byte-order mark (the string of the text leaves it out), any other
// field's text written into `room`; none for an array or an object.
std::optional<std::string_view> storedTextUtf8(const Json* value, std::string& room);

// A stored field's text as one cell of a file: nothing for an absent or null field, a text's
// bytes as the string of them reads, any other value's JSON text (as records::valueText).
void writeStoredCell(CsvFileWriter& file, const Json* value);

} // namespace corvane
