/*
 * Turns one stored JSON field into export text: appended to a buffer, viewed as bytes, or written
 * as a file cell. Strings are passed on as bytes; floats try halfNumberChars first, and whatever
 * it gives no text for is dumped as JSON. Arrays and objects are refused by the first two
 * functions but dumped by writeStoredCell.
 */
#include "exchange/stored_text.h"

#include "core/json_writer.h"
#include "core/text.h"

#include <QByteArray>
#include <QLatin1StringView>

namespace corvane {

bool appendStoredText(std::string& out, const Json* value, bool slashForBar)
{
    if (!value || value->is_null())
        return true;
    if (value->is_string()) {
        const std::string& text = value->get_ref<const std::string&>();
        if (!slashForBar) {
            out += text;
            return true;
        }
        std::string_view rest = text;
        // The byte search cannot split a character, since "|" never occurs inside a multi-byte
        // UTF-8 sequence. "a|b" appends "a" and the wide slash here, leaving "b" for the append
        // after the loop.
        for (std::size_t bar = rest.find('|'); bar != std::string_view::npos; bar = rest.find('|')) {
            out += rest.substr(0, bar);
            out += "\xEF\xBC\x8F"; // "／"
            rest.remove_prefix(bar + 1);
        }
        out += rest;
        return true;
    }
    if (value->is_number() || value->is_boolean()) {
        char half[24];
        if (const QLatin1StringView text =
                value->is_number_float() ? halfNumberChars(value->get<double>(), half) : QLatin1StringView();
            !text.isEmpty()) {
            out.append(text.data(), std::size_t(text.size()));
            return true;
        }
        QByteArray dumped;
        JsonWriter(dumped).value(*value);
        out.append(dumped.constData(), std::size_t(dumped.size()));
        return true;
    }
    return false;
}

// The view points into `value` or `room`, so both must stay unchanged while it is used. An absent
// or null field gives an empty view, not nullopt.
std::optional<std::string_view> storedTextUtf8(const Json* value, std::string& room)
{
    if (value && value->is_string()) {
        std::string_view text = value->get_ref<const std::string&>();
        if (text.starts_with("\xEF\xBB\xBF"))
            text.remove_prefix(3); // as the text's string leaves it out
        return text;
    }
    room.clear();
    if (!appendStoredText(room, value))
        return std::nullopt;
    return std::string_view(room);
}

void writeStoredCell(CsvFileWriter& file, const Json* value)
{
    if (!value || value->is_null()) {
        // An empty cell is still written, so the row's later cells keep their columns.
        file.cell(QStringView());
        return;
    }
    if (value->is_string()) {
        file.utf8Cell(value->get_ref<const std::string&>());
        return;
    }
    // Most stored numbers are whole or half days, written without a text of their own.
    char half[24];
    if (const QLatin1StringView text =
            value->is_number_float() ? halfNumberChars(value->get<double>(), half) : QLatin1StringView();
        !text.isEmpty())
        file.cell(text);
    else
        file.utf8Cell(dumpJsonUtf8(*value));
}

} // namespace corvane
