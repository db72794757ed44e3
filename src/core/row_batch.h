#pragma once

#include <QVariant>

#include <span>
#include <string>
#include <vector>

namespace corvane {

class SqliteStatement;
class TextPool;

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
    // Column `column` of row `row` as SqliteStatement::value(column, pool) reads it.
    QVariant value(int row, int column, TextPool& pool) const;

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
    std::vector<Cell> _cells;
    std::string _bytes;
};

} // namespace corvane
