#pragma once

#include "core/server_copy.h"
#include "core/sqlite_statement.h"
#include "models/leave_record.h"
#include "models/schema.h"

#include <QList>
#include <QSqlDatabase>
#include <QVariantList>

#include <array>

namespace corvane {

// Where each column of the table stands in a statement's result (-1 where it does not); of
// two result columns with one name the later counts, as in a Row.
template <size_t N>
std::array<int, N> positionsIn(const SqliteStatement& statement, const schema::Table& table)
{
    std::array<int, N> at;
    at.fill(-1);
    for (int i = 0; i < statement.columnCount(); ++i) {
        const int column = table.indexOf(statement.columnName(i));
        if (column >= 0)
            at[size_t(column)] = i;
    }
    return at;
}

// Every leave record, newest created first: the order of ORDER BY created_at DESC, equal
// creation times in stored order. `expected` is the number of rows, as counted just before
// (a different number is handled, only slower). Large tables are decoded on several threads
// while the statement steps on; the connection stays on the calling thread.
// On the server the rows come by a copy in `format` and are decoded part by part while the
// next parts arrive. The benchmark measures both forms: the text form was the quicker (the
// server writes it faster, and its rows are shorter), by about a tenth.
QList<LeaveRecord> readAllLeaveRecords(const QSqlDatabase& db, qsizetype expected, const Clock& clock,
                                       CopyFormat format = CopyFormat::Text);
// The records of a statement over leave_records (with `values` bound), in its own order,
// decoded as readAllLeaveRecords decodes them: for searches that may find many.
QList<LeaveRecord> readLeaveRecordsInParallel(const QSqlDatabase& db, const QString& sql,
                                              const QVariantList& values, const Clock& clock);

} // namespace corvane
