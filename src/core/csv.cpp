#include "core/csv.h"

#include "core/errors.h"
#include "core/large_pages.h"

#include <QStringDecoder>

#include <algorithm>
#include <cstring>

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
    : _p(text.data())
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
    ensure(prefix.size() + 4096);
    std::memcpy(_at, prefix.constData(), std::size_t(prefix.size()));
    _at += prefix.size();
}

void Utf8Writer::ensure(qsizetype bytes)
{
    if (_limit - _at >= bytes)
        return;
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

// Text as UTF-8 as QString::toUtf8 gives it: ASCII byte by byte, the rest through toUtf8
// itself, which writes "?" for a surrogate without its partner (Qt's encoder would write
// U+FFFD). Each piece written here ends before a delimiter, so no pair is split between two.
void Utf8Writer::text(QStringView text)
{
    ensure(3 * text.size());
    const QChar* p = text.data();
    const QChar* const end = p + text.size();
    while (p != end && p->unicode() < 0x80)
        *_at++ = char(p++->unicode());
    if (p != end) {
        const QByteArray rest = QStringView(p, end).toUtf8();
        std::memcpy(_at, rest.constData(), std::size_t(rest.size()));
        _at += rest.size();
    }
}

void Utf8Writer::startContent()
{
    if (_lineEnd)
        text(_format.lineEnd);
    _lineEnd = false;
}

void Utf8Writer::cell(QStringView cell)
{
    if (_cells == 0)
        startContent();
    else
        text(QStringView(&_format.fieldDelimiter, 1));
    ++_cells;
    _lastEmpty = cell.isEmpty();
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
        text(_format.lineEnd);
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
    QStringDecoder decoder(
        QStringConverter::Utf8,
        QStringConverter::Flag::Stateless |
            (bom == Bom::Keep ? QStringConverter::Flag::ConvertInitialBom : QStringConverter::Flag::Default));
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        throw FormatError(QStringLiteral("文件不是有效的UTF-8编码"));
    return text;
}

} // namespace corvane::csv
