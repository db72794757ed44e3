#include "core/csv.h"

#include "core/errors.h"
#include "core/large_pages.h"
#include "core/parts.h"
#include "core/text.h"

#include <QStringDecoder>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace corvane::csv {

namespace {

bool needsQuotes(QStringView cell, QChar field, QChar quote)
{
    for (const QChar c : cell) {
        if (c == field || c == quote || c == u'\r' || c == u'\n')
            return true;
    }
    return false;
}

void appendCell(QString& out, const QString& cell, QChar field, QChar quote)
{
    if (!needsQuotes(cell, field, quote)) {
        out += cell;
        return;
    }
    out += quote;
    qsizetype from = 0;
    for (qsizetype at = cell.indexOf(quote); at >= 0; at = cell.indexOf(quote, at + 1)) {
        out += QStringView(cell).mid(from, at + 1 - from);
        out += quote;
        from = at + 1;
    }
    out += QStringView(cell).mid(from);
    out += quote;
}

// Drops the CR of a CR LF line end from an unquoted cell's last character.
qsizetype withoutLineEndCr(const QChar* begin, const QChar* end)
{
    return (end > begin && end[-1] == u'\r') ? (end - begin - 1) : (end - begin);
}

} // namespace

QString write(const Rows& rows, const Format& format)
{
    qsizetype estimate = 0;
    for (const QStringList& row : rows) {
        for (const QString& cell : row)
            estimate += cell.size() + 1;
        estimate += format.lineEnd.size();
    }
    QString out;
    out.reserve(estimate + estimate / 16);
    bool firstRow = true;
    for (const QStringList& row : rows) {
        if (!firstRow)
            out += format.lineEnd;
        firstRow = false;
        bool firstCell = true;
        for (const QString& cell : row) {
            if (!firstCell)
                out += format.fieldDelimiter;
            firstCell = false;
            appendCell(out, cell, format.fieldDelimiter, format.textDelimiter);
        }
    }
    // A last row of one empty cell would be an empty last line, which reads as no row: it is
    // written as an enclosed empty cell.
    if (!rows.isEmpty() && rows.back().size() == 1 && rows.back().first().isEmpty()) {
        out += format.textDelimiter;
        out += format.textDelimiter;
    }
    return out;
}

RowReader::RowReader(QStringView text, const Format& format)
    : _begin(text.data())
    , _p(text.data())
    , _end(text.data() + text.size())
    , _format(format)
{
}

bool RowReader::next(QStringList& row)
{
    const QChar field = _format.fieldDelimiter;
    const QChar quote = _format.textDelimiter;
    const bool crLfOnly = _format.rowEndsAtCrLfOnly;
    const QChar*& p = _p;
    const QChar* const end = _end;
    // Where a row ends: at LF (a CR before it is trimmed from the cell), or at CR LF alone.
    const auto atRowEnd = [&](const QChar* at) {
        return crLfOnly ? (*at == u'\r' && at + 1 < end && at[1] == u'\n') : *at == u'\n';
    };
    const auto cellLength = [&](const QChar* begin, const QChar* at) {
        return (!crLfOnly && at < end && *at == u'\n') ? withoutLineEndCr(begin, at) : (at - begin);
    };
    row = QStringList();
    if (p >= end)
        return false;
    // Rows of a file mostly have as many cells as the one before.
    row.reserve(_lastCells);
    while (p < end) {
        // One cell, starting at p.
        QString cell;
        if (*p == quote) {
            ++p;
            for (;;) {
                const QChar* segment = p;
                while (p < end && *p != quote)
                    ++p;
                cell.append(segment, p - segment);
                if (p >= end)
                    break; // never closed: the rest of the text
                ++p;       // the delimiter
                if (p < end && *p == quote) {
                    cell.append(quote);
                    ++p;
                    continue;
                }
                break;
            }
            // Anything after the closing delimiter up to the cell's end is kept as it is.
            const QChar* rest = p;
            while (p < end && *p != field && !atRowEnd(p))
                ++p;
            cell.append(rest, cellLength(rest, p));
        } else {
            const QChar* begin = p;
            while (p < end && *p != field && !atRowEnd(p))
                ++p;
            cell = QString(begin, cellLength(begin, p));
        }
        row.append(std::move(cell));
        if (p >= end)
            break;
        if (*p == field) {
            ++p;
            if (p >= end)
                row.append(QString()); // a delimiter at the very end opens one more, empty cell
            continue;
        }
        p += crLfOnly ? 2 : 1; // the row ends
        break;
    }
    _lastCells = row.size();
    return true;
}

Utf8Writer::Utf8Writer(const Format& format, const QByteArray& prefix, bool enclose)
    : _format(format)
    , _enclose(enclose)
{
    const auto encoded = [this](QStringView piece) {
        text(piece);
        QByteArray utf8(_out.constData(), _at - _out.constData());
        _at = _out.data();
        return utf8;
    };
    ensure(prefix.size() + 4096);
    _fieldUtf8 = encoded(QStringView(&_format.fieldDelimiter, 1));
    _lineEndUtf8 = encoded(_format.lineEnd);
    std::memcpy(_at, prefix.constData(), std::size_t(prefix.size()));
    _at += prefix.size();
}

void Utf8Writer::grow(qsizetype bytes)
{
    const qsizetype written = _limit ? _at - _out.data() : 0;
    _out.resize(written);
    const qsizetype capacity = std::max({2 * _out.capacity(), written + bytes, qsizetype(65536)});
    _out.reserve(capacity);
    // The room not yet written is filled once from start to end.
    preferLargePages(_out.constData() + written, std::size_t(capacity - written));
    _out.resize(capacity);
    _at = _out.data() + written;
    _limit = _out.data() + capacity;
}

// Text as UTF-8 as QString::toUtf8 gives it, encoded in place: a surrogate without its partner
// becomes "?" as toUtf8 writes it (Qt's encoder would write U+FFFD). Each piece written here
// ends before a delimiter, so no pair is split between two.
void Utf8Writer::text(QStringView text)
{
    ensure(3 * text.size());
    const char16_t* p = text.utf16();
    const char16_t* const end = p + text.size();
    char* out = _at;
    while (p != end) {
        const char16_t u = *p++;
        if (!QChar::isSurrogate(u)) {
            out = writeUtf8Unit(out, u);
        } else if (QChar::isHighSurrogate(u) && p != end && QChar::isLowSurrogate(*p)) {
            const char32_t c = QChar::surrogateToUcs4(u, *p++);
            *out++ = char(0xF0 | (c >> 18));
            *out++ = char(0x80 | ((c >> 12) & 0x3F));
            *out++ = char(0x80 | ((c >> 6) & 0x3F));
            *out++ = char(0x80 | (c & 0x3F));
        } else {
            *out++ = '?';
        }
    }
    _at = out;
}

void Utf8Writer::cell(QLatin1StringView cell)
{
    // ASCII without a delimiter or a line end goes in byte for byte, as it stands in UTF-8.
    const QChar field = _format.fieldDelimiter;
    const QChar quote = _format.textDelimiter;
    const bool plain = std::all_of(cell.begin(), cell.end(), [&](char c) {
        const uchar u = uchar(c);
        return u < 0x80 && u != field.unicode() && u != quote.unicode() && u != '\r' && u != '\n';
    });
    if (!plain) {
        this->cell(QStringView(QString(cell)));
        return;
    }
    beginCell(cell.isEmpty());
    if (cell.isEmpty())
        return;
    ensure(cell.size());
    std::memcpy(_at, cell.data(), std::size_t(cell.size()));
    _at += cell.size();
}

namespace {

// How a cell given as UTF-8 goes in.
enum class Utf8Cell { Plain, Enclosed, ByString };

// Plain or Enclosed (it holds a delimiter or a line end) where the bytes are well-formed
// UTF-8 whose characters QString::fromUtf8 gives back one for one: no overlong form,
// surrogate or code point past U+10FFFF, and, to be safe, no byte-order mark or noncharacter
// either. ByString otherwise: such a cell takes the string's way. One pass over the bytes.
Utf8Cell classifyUtf8(QByteArrayView bytes, char field, char quote)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* const end = p + bytes.size();
    bool enclosed = false;
    // Eight ASCII bytes at a time: a byte equal to b shows as a zero byte of word ^ b.
    constexpr std::uint64_t ones = 0x0101010101010101ULL;
    constexpr std::uint64_t highs = 0x8080808080808080ULL;
    const auto holds = [](std::uint64_t word, unsigned char b) {
        const std::uint64_t x = word ^ (ones * b);
        return ((x - ones) & ~x & highs) != 0;
    };
    while (p != end) {
        if (end - p >= 8) {
            std::uint64_t word = 0;
            std::memcpy(&word, p, 8);
            if ((word & highs) == 0) {
                enclosed = enclosed || holds(word, uchar(field)) || holds(word, uchar(quote)) ||
                           holds(word, '\r') || holds(word, '\n');
                p += 8;
                continue;
            }
        }
        const unsigned char lead = *p;
        if (lead < 0x80) {
            enclosed =
                enclosed || lead == uchar(field) || lead == uchar(quote) || lead == '\r' || lead == '\n';
            ++p;
            continue;
        }
        int length = 0;
        char32_t c = 0;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            c = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            c = lead & 0x0F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            c = lead & 0x07;
        } else {
            return Utf8Cell::ByString;
        }
        if (end - p < length)
            return Utf8Cell::ByString;
        for (int i = 1; i < length; ++i) {
            if ((p[i] & 0xC0) != 0x80)
                return Utf8Cell::ByString;
            c = (c << 6) | (p[i] & 0x3F);
        }
        const char32_t least = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
        if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF) || c == 0xFEFF ||
            (c >= 0xFDD0 && c <= 0xFDEF) || (c & 0xFFFE) == 0xFFFE)
            return Utf8Cell::ByString;
        p += length;
    }
    return enclosed ? Utf8Cell::Enclosed : Utf8Cell::Plain;
}

} // namespace

void Utf8Writer::utf8Cell(QByteArrayView utf8)
{
    if (!tryUtf8Cell(utf8))
        cell(QStringView(QString::fromUtf8(utf8)));
}

bool Utf8Writer::tryUtf8Cell(QByteArrayView utf8)
{
    const QChar field = _format.fieldDelimiter;
    const QChar quote = _format.textDelimiter;
    const Utf8Cell kind = field.unicode() >= 0x80 || quote.unicode() >= 0x80
                              ? Utf8Cell::ByString
                              : classifyUtf8(utf8, char(field.unicode()), char(quote.unicode()));
    if (kind == Utf8Cell::ByString)
        return false;
    beginCell(utf8.isEmpty());
    if (utf8.isEmpty())
        return true;
    if (kind == Utf8Cell::Plain || !_enclose) {
        ensure(utf8.size());
        std::memcpy(_at, utf8.data(), std::size_t(utf8.size()));
        _at += utf8.size();
        return true;
    }
    const char quoteByte = char(quote.unicode());
    ensure(2 * utf8.size() + 2);
    *_at++ = quoteByte;
    for (const char c : utf8) {
        *_at++ = c;
        if (c == quoteByte)
            *_at++ = quoteByte;
    }
    *_at++ = quoteByte;
    return true;
}

void Utf8Writer::textCell(QStringView cell)
{
    beginCell(false);
    const QChar quote = _format.textDelimiter;
    if (!_enclose || !needsQuotes(cell, _format.fieldDelimiter, quote)) {
        text(cell);
        return;
    }
    const QStringView quoteText(&quote, 1);
    text(quoteText);
    qsizetype from = 0;
    for (qsizetype at = cell.indexOf(quote); at >= 0; at = cell.indexOf(quote, at + 1)) {
        text(cell.mid(from, at + 1 - from));
        text(quoteText);
        from = at + 1;
    }
    text(cell.mid(from));
    text(quoteText);
}

void Utf8Writer::endRow()
{
    if (_cells == 0)
        startContent();
    _lastRowOneEmpty = _cells == 1 && _lastEmpty;
    _cells = 0;
    ++_rows;
    _lineEnd = true;
}

QByteArray Utf8Writer::finishPart()
{
    if (_cells > 0)
        endRow();
    _out.resize(_at - _out.data());
    _at = _limit = nullptr;
    return std::move(_out);
}

QByteArray Utf8Writer::finish(bool lineEndAfterLast)
{
    if (_cells > 0)
        endRow();
    // A last row of one empty cell would be an empty last line, which reads as no row.
    if (_enclose && _rows > 0 && _lastRowOneEmpty) {
        const QStringView quoteText(&_format.textDelimiter, 1);
        text(quoteText);
        text(quoteText);
    }
    if (lineEndAfterLast && _rows > 0)
        bytes(_lineEndUtf8);
    _out.resize(_at - _out.data());
    _at = _limit = nullptr;
    return std::move(_out);
}

Rows read(const QString& text, const Format& format)
{
    Rows rows;
    RowReader reader(text, format);
    for (QStringList row; reader.next(row);)
        rows.append(std::move(row));
    return rows;
}

QByteArray utf8Bom()
{
    return QByteArrayLiteral("\xEF\xBB\xBF");
}

QByteArray encodeUtf8WithBom(const QString& text)
{
    QByteArray bytes = utf8Bom();
    bytes += text.toUtf8();
    return bytes;
}

QString decodeUtf8(const QByteArray& bytes, Bom bom)
{
    // The default decoder drops a leading BOM; ConvertInitialBom keeps it as U+FEFF.
    // Stateless: a sequence cut off at the end is an error, not kept for more input.
    const auto decode = [](QByteArrayView part, bool keepBom, bool* failed) {
        QStringDecoder decoder(
            QStringConverter::Utf8,
            QStringConverter::Flag::Stateless |
                (keepBom ? QStringConverter::Flag::ConvertInitialBom : QStringConverter::Flag::Default));
        QString text = decoder.decode(part);
        *failed = decoder.hasError();
        return text;
    };
    // A large file is decoded in parts side by side, each cut where a character begins
    // (never before a continuation byte), so that a valid text is never cut inside one and a
    // broken or cut-off sequence stays one in its part. Parts after the first keep a BOM
    // they begin with: it is a character of the text there.
    static constexpr qsizetype kPartedFrom = qsizetype(4) << 20;
    const size_t parts = bytes.size() < kPartedFrom ? 1 : partsFor(size_t(bytes.size()), 0);
    std::vector<qsizetype> cuts{0};
    for (size_t k = 1; k < parts; ++k) {
        qsizetype at = std::max(cuts.back(), qsizetype(partStart(size_t(bytes.size()), parts, k)));
        while (at < bytes.size() && (uchar(bytes[at]) & 0xC0) == 0x80)
            ++at;
        if (at < bytes.size())
            cuts.push_back(at);
    }
    cuts.push_back(bytes.size());
    std::vector<QString> texts(cuts.size() - 1);
    std::vector<char> failed(texts.size());
    runEach(texts.size(), [&](size_t k) {
        bool partFailed = false;
        texts[k] = decode(QByteArrayView(bytes).sliced(cuts[k], cuts[k + 1] - cuts[k]),
                          k > 0 || bom == Bom::Keep, &partFailed);
        failed[k] = partFailed;
    });
    if (std::find(failed.begin(), failed.end(), 1) != failed.end())
        throw FormatError(QStringLiteral("文件不是有效的UTF-8编码"));
    if (texts.size() == 1)
        return std::move(texts.front());
    std::vector<qsizetype> at{0};
    for (const QString& text : texts)
        at.push_back(at.back() + text.size());
    QString whole(at.back(), Qt::Uninitialized);
    QChar* out = whole.data();
    runEach(texts.size(), [&](size_t k) {
        std::memcpy(out + at[k], texts[k].constData(), size_t(texts[k].size()) * sizeof(QChar));
        texts[k] = QString();
    });
    return whole;
}

} // namespace corvane::csv
