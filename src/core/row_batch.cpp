#include "core/row_batch.h"

#include "core/sqlite_statement.h"
#include "core/text_pool.h"

#include <QByteArray>

#include <sqlite3.h>

namespace corvane {

RowBatch::RowBatch(int columns)
    : _columns(columns)
{
}

void RowBatch::clear()
{
    _cells.clear();
    _bytes.clear();
}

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
