#pragma once

// The leave-record file: UTF-8 with the byte-order mark, "," between cells, CR LF between
// rows and none after the last; row 1 the export moment, row 2 empty, row 3 the header of
// 13 cells, then one row per record. The import finds its columns by their header texts.

#include "core/moment.h"
#include "exchange/csv_file.h"
#include "models/leave_record.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace system_management {

const QStringList& leaveRecordCsvHeader();

inline const QString kLeaveRecordCsvFormatMessage =
    QStringLiteral("导入失败文件格式不正确请确保是导出的请休假记录CSV文件");

// The file's form: the 13 header cells, CR LF between rows; a reader takes as its header
// the first row that names the record id, the employee id and the leave type among at least
// 11 cells (else kLeaveRecordCsvFormatMessage), and finds its columns there by their texts.
const corvane::CsvFileForm& leaveRecordCsvForm();

// "请休假记录_" + yyyyMMdd_HHmmss of the local time + ".csv".
QString leaveRecordCsvFileName(const QDateTime& localTime);

// The whole file for these records, in list order, written at `now`.
QByteArray leaveRecordCsv(const QList<LeaveRecord>& records, const QDateTime& now);

struct LeaveRecordCsvOutcome {
    std::optional<QString> refusal; // no header row: nothing was read
    QList<LeaveRecord> records;     // the records to insert, in file order
    QStringList errors;             // one per failed or duplicate row, in file order
};

// Reads a whole file against the stored records: each row becomes a record, fails with its
// row number, or is a duplicate of a stored record. Invalid UTF-8 raises FormatError.
LeaveRecordCsvOutcome readLeaveRecordCsv(const QByteArray& bytes, const QList<LeaveRecord>& stored,
                                         const corvane::Moment& now);

// "导入完成: 成功 S 条, 失败 F 条" and up to five of the error texts.
QString leaveImportResultText(qsizetype inserted, const QStringList& errors);

} // namespace system_management
