#pragma once

#include "core/moment.h"
#include "exchange/csv_file.h"
#include "models/overtime_record.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace overtime {

// The nine header cells of the overtime CSV file, in file order.
const QStringList& csvHeader();
// Comma, double quote, CR LF between rows, cells quoted where needed; a reader keeps the
// byte-order mark, which the header test removes from its cells.
const corvane::CsvFileForm& csvForm();
// The file kind. An unreadable moment is written as `exportNow`, in its date cell and its
// time cell; the record of data row n gets the id firstId + n - 1 and `now()`, read when
// the row is converted, as its createdAt.
corvane::CsvFileKind<OvertimeRecord> csvKind(const corvane::Moment& exportNow, qint64 firstId,
                                             std::function<corvane::Moment()> now);

// "加(值)班信息列表" + yyyyMMdd_HHmmss of `now` + ".csv".
QString defaultExportFileName(const corvane::Moment& now);

// The file's bytes: the byte-order mark, the header and one row per record, in order.
// A moment that cannot be read is written as `now`, in its date cell and its time cell.
QByteArray exportCsv(const QList<const OvertimeRecord*>& records, const corvane::Moment& now);

inline const QString kEmptyCsvMessage = QStringLiteral("CSV为空");
inline const QString kHeaderMismatchMessage = QStringLiteral("CSV表头不匹配");

// The refusal is "CSV为空" or "CSV表头不匹配"; the records are one new record per data row.
using ImportOutcome = corvane::CsvImport<OvertimeRecord>;

// Reads a whole file. Invalid UTF-8 and a data row of fewer than nine cells raise
// FormatError and build nothing. Record n of the file gets the id startCount + n; each
// row's createdAt is `now()` when that row is converted.
ImportOutcome importCsv(const QByteArray& bytes, qint64 startCount,
                        const std::function<corvane::Moment()>& now);

// Whether two records are the same record: trimmed ids, names, moments and reasons equal
// as texts (case counts) and both day values equal as reals; id and createdAt not compared.
bool isDup(const OvertimeRecord& a, const OvertimeRecord& b);

// Appends every imported record that is not the same record (isDup) as an entry of the
// working copy or as one appended before it; returns how many were appended. The records
// are moved out of `imported`.
qsizetype mergeImported(QList<OvertimeRecord>& working, QList<OvertimeRecord> imported);

} // namespace overtime
