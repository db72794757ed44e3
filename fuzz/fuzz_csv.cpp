// The CSV codec: whatever it reads, it writes as a text that reads as the same cells, and
// the file writer as the UTF-8 of that text; the UTF-8 decoder either refuses the bytes or gives a text that
// encodes and decodes again.

#include "fuzz_support.h"

#include "core/csv.h"
#include "core/errors.h"

#include <cstring>
#include <string>

using namespace corvane;

namespace {

QString shown(const csv::Rows& rows)
{
    QString text;
    for (const QStringList& row : rows)
        text += QStringLiteral("[") + row.join(QStringLiteral("|")) + QStringLiteral("]\n");
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    // The first byte picks one of the formats our file kinds use.
    const std::uint8_t pick = data[0];
    static const char16_t fields[] = {u',', u';', u'\t'};
    static const char16_t quotes[] = {u'"', u'\''};
    csv::Format format;
    format.fieldDelimiter = QChar(fields[pick % 3]);
    format.textDelimiter = QChar(quotes[(pick / 3) % 2]);
    format.lineEnd = (pick / 6) % 2 ? QStringLiteral("\n") : QStringLiteral("\r\n");

    const QByteArray raw = fuzz::bytes(data + 1, size - 1);
    const QString text = QString::fromUtf8(raw);
    const csv::Rows rows = csv::read(text, format);
    const QString written = csv::write(rows, format);
    const csv::Rows again = csv::read(written, format);
    FUZZ_CHECK(again == rows, shown(rows) + QStringLiteral("---\n") + shown(again));
    FUZZ_CHECK(csv::write(again, format) == written, written);

    // The file writer gives that text in UTF-8, for the input as UTF-8 and as UTF-16 (which
    // holds surrogates without partners).
    std::u16string units(raw.size() / 2, u'\0');
    std::memcpy(units.data(), raw.constData(), units.size() * sizeof(char16_t));
    for (const QString& source : {text, QString::fromStdU16String(units)}) {
        const csv::Rows cells = csv::read(source, format);
        csv::Utf8Writer writer(format, csv::utf8Bom());
        for (const QStringList& row : cells) {
            for (const QString& cell : row)
                writer.cell(cell);
            writer.endRow();
        }
        const QByteArray expected = csv::utf8Bom() + csv::write(cells, format).toUtf8();
        FUZZ_CHECK(writer.finish() == expected, QString::fromLatin1(expected.toHex()));
    }

    // A cell given as UTF-8 or Latin-1 bytes is written as the string of those bytes.
    for (const QByteArray& piece : raw.split('\x1e')) {
        csv::Utf8Writer fromBytes(format);
        csv::Utf8Writer fromStrings(format);
        fromBytes.utf8Cell(piece);
        fromStrings.cell(QString::fromUtf8(piece));
        fromBytes.cell(QLatin1StringView(piece));
        fromStrings.cell(QString::fromLatin1(piece));
        FUZZ_CHECK(fromBytes.finish() == fromStrings.finish(), QString::fromLatin1(piece.toHex()));
    }

    try {
        const QString decoded = csv::decodeUtf8(raw, csv::Bom::Strip);
        FUZZ_CHECK(csv::decodeUtf8(csv::encodeUtf8WithBom(decoded), csv::Bom::Strip) == decoded, decoded);
    } catch (const FormatError& error) {
        FUZZ_CHECK(error.message() == QStringLiteral("文件不是有效的UTF-8编码"), error.message());
    }
    return 0;
}
