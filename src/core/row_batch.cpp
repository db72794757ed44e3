/*
 * Gathers many result rows into one flat list of cells, row after row, with text and blob bytes
 * together in a single buffer. Cells hold offsets into that buffer, not pointers, so it can grow
 * or move while rows are added. Rows come either from a SQLite statement through append, or from a
 * server's COPY data, which holdCopyRows stores and parseCopyRows later splits into cells in
 * place. Both ways give cells of the same SQLite kinds, so text and value read them alike.
 */
#include "core/row_batch.h"

#include "core/errors.h"
#include "core/server_copy.h"
#include "core/sqlite_statement.h"
#include "core/text_pool.h"

#include <QByteArray>

#include <sqlite3.h>

#include <bit>
#include <cctype>
#include <charconv>
#include <cstring>

namespace corvane {

RowBatch::RowBatch(int columns)
    : _columns(columns)
{
}

void RowBatch::clear()
{
    _cells.clear();
    _bytes.clear();
    _held = false;
}

// Adds one row per call. The readers find a cell by row times _columns, so `at` must name as many
// columns as the batch has; a negative index fills its place with NULL.
void RowBatch::append(const SqliteStatement& statement, std::span<const int> at)
{
    for (const int column : at) {
        Cell cell;
        cell.kind = column < 0 ? SQLITE_NULL : statement.columnType(column);
        switch (cell.kind) {
        case SQLITE_INTEGER:
            cell.integer = statement.columnInteger(column);
            break;
        case SQLITE_FLOAT:
            cell.real = statement.columnReal(column);
            break;
        case SQLITE_TEXT:
        case SQLITE_BLOB: {
            const std::string_view bytes = statement.columnBytes(column);
            // The offset is taken before the bytes are appended, so it marks where they begin. The
            // copy frees the cell from the statement's own memory.
            cell.at = _bytes.size();
            cell.size = bytes.size();
            _bytes.append(bytes);
            break;
        }
        default:
            cell.kind = SQLITE_NULL;
            cell.integer = 0;
        }
        _cells.push_back(cell);
    }
}

namespace {

[[noreturn]] void malformedCopy()
{
    throw corvane::DatabaseError(QStringLiteral("数据库服务器发来的数据无法读取"));
}

quint64 bigEndian(const char* at, size_t bytes)
{
    quint64 value = 0;
    // The cast to unsigned char keeps a byte such as 0xFF from being sign-extended over the bytes
    // already read; 0x01 0x02 gives 258.
    for (size_t i = 0; i < bytes; ++i)
        value = value << 8 | quint64(static_cast<unsigned char>(at[i]));
    return value;
}

// One escape of the text form at `at` (after its backslash, below `end`): the byte it
// stands for, `at` moved past it.
char unescaped(const char*& at, const char* end)
{
    const char c = *at++;
    switch (c) {
    case 'b':
        return '\b';
    case 'f':
        return '\f';
    case 'n':
        return '\n';
    case 'r':
        return '\r';
    case 't':
        return '\t';
    case 'v':
        return '\v';
    case 'x': {
        int value = 0;
        int digits = 0;
        // Takes at most two hex digits. Setting bit 0x20 lowers a letter, so 4F gives 4 * 16 + 15
        // = 79, the letter O. With no digit after it, the x stands for itself.
        for (; digits < 2 && at < end && std::isxdigit(static_cast<unsigned char>(*at)); ++digits, ++at)
            value = value * 16 +
                    (std::isdigit(static_cast<unsigned char>(*at)) ? *at - '0' : (*at | 0x20) - 'a' + 10);
        return digits == 0 ? 'x' : char(value);
    }
    default:
        if (c >= '0' && c <= '7') {
            // Up to three octal digits, the first already read: 101 gives 65, the letter A.
            int value = c - '0';
            for (int digits = 1; digits < 3 && at < end && *at >= '0' && *at <= '7'; ++digits, ++at)
                value = value * 8 + (*at - '0');
            return char(value);
        }
        return c;
    }
}

} // namespace

// Takes the rows over without reading them. Old cells go first, since their offsets belong to the
// replaced buffer.
void RowBatch::holdCopyRows(std::string rows)
{
    _cells.clear();
    _bytes = std::move(rows);
    _held = true;
}

void RowBatch::parseCopyRows(CopyFormat format, std::span<const int> kinds)
{
    _held = false;
    // A row with another number of cells would shift every later one, as lookups count in steps of
    // _columns.
    if (kinds.size() != size_t(_columns))
        malformedCopy();
    if (format == CopyFormat::Binary)
        readCopyBinary(kinds);
    else
        readCopyText(kinds);
}

// The cells are dropped together with the bytes, because their offsets would otherwise point into
// a buffer that has been given away.
std::string RowBatch::takeBytes()
{
    _cells.clear();
    _held = false;
    return std::move(_bytes);
}

// Each row is a two-byte field count, then for each field a four-byte length and its bytes. The
// data must start at the first row, without the COPY header or trailer: a trailer's count of -1
// reads as 65535 and fails the count check.
void RowBatch::readCopyBinary(std::span<const int> kinds)
{
    const char* const begin = _bytes.data();
    const char* const end = begin + _bytes.size();
    const char* at = begin;
    while (at < end) {
        if (end - at < 2 || qsizetype(bigEndian(at, 2)) != _columns)
            malformedCopy();
        at += 2;
        for (const int kind : kinds) {
            if (end - at < 4)
                malformedCopy();
            // NULL is sent as length -1, the bytes FF FF FF FF, which becomes negative only
            // through the signed 32-bit cast.
            const auto length = qint32(quint32(bigEndian(at, 4)));
            at += 4;
            Cell cell;
            if (length < 0) {
                cell.kind = SQLITE_NULL;
                cell.integer = 0;
                _cells.push_back(cell);
                continue;
            }
            // Comparing with the bytes left, rather than advancing first, never forms a pointer
            // past the end of the buffer.
            if (end - at < length)
                malformedCopy();
            cell.kind = kind;
            switch (kind) {
            case SQLITE_INTEGER:
                // BIGINT, INTEGER, SMALLINT, BOOLEAN: a two's complement number of their width.
                if (length != 8 && length != 4 && length != 2 && length != 1)
                    malformedCopy();
                // Shifting the value to the top and back down copies its sign bit: the two bytes
                // FF FE move up 48 bits and return as -2. The length check also keeps out 0, which
                // would shift by 64.
                cell.integer =
                    qint64(bigEndian(at, size_t(length)) << (64 - 8 * length)) >> (64 - 8 * length);
                if (length == 1)
                    cell.integer = at[0] != 0 ? 1 : 0;
                break;
            case SQLITE_FLOAT:
                if (length == 8)
                    cell.real = std::bit_cast<double>(bigEndian(at, 8));
                else if (length == 4)
                    cell.real = double(std::bit_cast<float>(quint32(bigEndian(at, 4))));
                else
                    malformedCopy();
                break;
            default:
                // Text and blobs stay where they arrived; the cell only records their place in the
                // buffer.
                cell.at = size_t(at - begin);
                cell.size = size_t(length);
            }
            at += length;
            _cells.push_back(cell);
        }
    }
}

void RowBatch::readCopyText(std::span<const int> kinds)
{
    char* const begin = _bytes.data();
    const char* const end = begin + _bytes.size();
    const char* at = begin;
    while (at < end) {
        for (size_t column = 0; column < kinds.size(); ++column) {
            // The field runs to the next tab, or to the line end after the last one.
            const char stop = column + 1 < kinds.size() ? '\t' : '\n';
            // Tabs and line ends inside a value arrive escaped, so a raw one always ends the
            // field.
            const auto* found = static_cast<const char*>(std::memchr(at, stop, size_t(end - at)));
            if (found == nullptr)
                malformedCopy();
            Cell cell;
            cell.kind = kinds[column];
            // Tested on the raw field, since unescaping would turn the null marker into the plain
            // text N.
            if (found - at == 2 && at[0] == '\\' && at[1] == 'N') {
                cell.kind = SQLITE_NULL;
                cell.integer = 0;
            } else if (cell.kind == SQLITE_INTEGER) {
                if (found - at == 1 && (*at == 't' || *at == 'f'))
                    cell.integer = *at == 't' ? 1 : 0;
                else if (std::from_chars(at, found, cell.integer).ptr != found)
                    malformedCopy();
            } else if (cell.kind == SQLITE_FLOAT) {
                if (std::from_chars(at, found, cell.real).ptr != found)
                    malformedCopy();
            } else {
                // An escaped field is never longer than its escapes: it is unescaped over itself.
                char* write = begin + (at - begin);
                cell.at = size_t(write - begin);
                // Writing never overtakes reading, as an escape takes at least two characters and
                // gives one byte. A backslash that ends the field is kept as it is.
                for (const char* read = at; read < found;) {
                    const char c = *read++;
                    *write++ = c == '\\' && read < found ? unescaped(read, found) : c;
                }
                cell.size = size_t(write - (begin + cell.at));
            }
            _cells.push_back(cell);
            at = found + 1;
        }
    }
}

// The view points into the batch's buffer and holds only until that buffer is changed or taken.
std::optional<std::string_view> RowBatch::text(int row, int column) const
{
    // With 3 columns, row 2 column 1 is cell 7. The casts come before the multiplication so that
    // large batches do not overflow int.
    const Cell& cell = _cells[size_t(row) * size_t(_columns) + size_t(column)];
    if (cell.kind != SQLITE_TEXT)
        return std::nullopt;
    return std::string_view(_bytes.data() + cell.at, cell.size);
}

QVariant RowBatch::value(int row, int column, TextPool& pool) const
{
    const Cell& cell = _cells[size_t(row) * size_t(_columns) + size_t(column)];
    switch (cell.kind) {
    case SQLITE_INTEGER:
        return QVariant(cell.integer);
    case SQLITE_FLOAT:
        return QVariant(cell.real);
    case SQLITE_TEXT:
        return QVariant(pool.text(_bytes.data() + cell.at, qsizetype(cell.size)));
    case SQLITE_BLOB:
        // SQLite gives no pointer for an empty blob, so the statement reads a null array.
        return QVariant(cell.size == 0 ? QByteArray()
                                       : QByteArray(_bytes.data() + cell.at, qsizetype(cell.size)));
    default:
        return {};
    }
}

} // namespace corvane
