#pragma once

#include <QVariant>

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

class SqliteStatement;
class TextPool;
enum class CopyFormat;

// Rows of a statement copied out in their stored form (kinds, numbers, UTF-8 bytes), so
// that another thread can turn them into values while the statement steps on.
class RowBatch {
public:
    explicit RowBatch(int columns);

    void clear();
    int rows() const { return _columns == 0 ? 0 : int(_cells.size() / size_t(_columns)); }
    // Appends the statement's current row: result column at[c] as column c, a NULL where
    // at[c] is -1.
    void append(const SqliteStatement& statement, std::span<const int> at);
    // Keeps `rows`, whole rows of a "COPY ... TO STDOUT" (see CopyOut), for parseCopyRows on
    // another thread: the batch holds no rows until then.
    void holdCopyRows(std::string rows);
    bool holdsCopyRows() const { return _held; }
    // The held rows as the batch's rows: in `format`, their fields the columns in order,
    // field c of SQLite's kind kinds[c] (SQLITE_INTEGER, SQLITE_FLOAT, SQLITE_TEXT or
    // SQLITE_BLOB), read as SqliteStatement reads those columns on the server. The texts stay
    // where they came (unescaped in place). Rows of another shape raise DatabaseError.
    void parseCopyRows(CopyFormat format, std::span<const int> kinds);
    // The batch's bytes, for the next part to be received into; the batch is then empty.
    std::string takeBytes();
    // Column `column` of row `row` as SqliteStatement::value(column, pool) reads it.
    QVariant value(int row, int column, TextPool& pool) const;
    // The UTF-8 bytes of that cell when it holds a text; none for any other kind.
    std::optional<std::string_view> text(int row, int column) const;

private:
    struct Cell {
        int kind = 0; // SQLite's: SQLITE_INTEGER .. SQLITE_NULL
        union {
            qint64 integer;
            double real;
            size_t at; // bytes in _bytes
        };
        size_t size = 0;
    };
    int _columns;
    void readCopyText(std::span<const int> kinds);
    void readCopyBinary(std::span<const int> kinds);

    std::vector<Cell> _cells;
    std::string _bytes;
    bool _held = false;
};

} // namespace corvane
