#pragma once

// The parental-leave file of the entitlements dialog: UTF-8 with the byte-order mark, the
// nine header names, then one entry per line, "," between cells and LF after every line,
// the last one included. Cells are quoted as in the personnel file (only a cell holding
// ",", a double quote, CR or LF), so a remark with a comma or a line break comes back
// whole; every other line is the plain comma-joined text.

#include "exchange/csv_file.h"
#include "models/parental_leave_info.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace parental_leave {

// "员工编号,姓名,子女姓名,出生日期,开始日期,结束日期,额度,备注,启用".
const QStringList& csvHeader();

// Comma, double quote, LF after every line, cells quoted where needed, a byte-order mark
// dropped on reading; every header passes, the columns decide (csvColumns).
const corvane::CsvFileForm& csvForm();

inline const QString kCsvColumnsMessage = QStringLiteral("文件格式不正确请确保CSV包含姓名和开始/结束日期列");

// Where each field stands in a file's header; none when no header cell names it.
struct CsvColumns {
    std::optional<qsizetype> employeeId;
    std::optional<qsizetype> employeeName;
    std::optional<qsizetype> childName;
    std::optional<qsizetype> birthDate;
    std::optional<qsizetype> startDate;
    std::optional<qsizetype> endDate;
    std::optional<qsizetype> quota;
    std::optional<qsizetype> remarks;
    std::optional<qsizetype> active;
};
// Each field's column is the first header cell, trimmed and lower-cased, holding one of its
// words: "员工编号"/"employeeid", "姓名" (not in a cell holding "子女"), "子女姓名"/"childname",
// "出生日期"/"birth", "开始日期"/"start", "结束日期"/"end", "额度"/"quota", "备注"/"remark",
// "启用"/"active".
CsvColumns csvColumns(const QStringList& header);

// The file kind for a file whose header gave the columns (the export uses its own header).
// A data row, its cells trimmed, is skipped when it is one blank cell; otherwise it gives
// an entry of texts with the id `nowMs()` + "_" + the row's position (blank rows counted),
// active unless its 启用 cell is other than empty, "1", "是" or "true" in any case, and
// inactive once expired on `today`.
corvane::CsvFileKind<ParentalLeaveInfo> csvKind(const CsvColumns& columns, std::function<qint64()> nowMs,
                                                QDate today);

// "育儿假信息_" + yyyyMMdd_HHmmss of the local time + ".csv".
QString csvFileName(const QDateTime& localTime);

// The header and one line per entry, in list order: the eight texts as stored (a number as
// its text, an absent value empty) and "是" or "否"; the id is not written.
QByteArray exportCsv(const QList<ParentalLeaveInfo>& infos);

// The entries of a whole file in file order, or the refusal kCsvColumnsMessage when no
// column gives the name or neither a start nor an end date column exists. Invalid UTF-8
// raises FormatError.
corvane::CsvImport<ParentalLeaveInfo> importCsv(const QByteArray& bytes, const std::function<qint64()>& nowMs,
                                                QDate today);

} // namespace parental_leave
