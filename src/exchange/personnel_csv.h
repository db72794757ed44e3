#pragma once

// The personnel file: UTF-8 with the byte-order mark, "," between cells, LF between lines
// and none after the last, the ten header names first, one employee per further line.
// Cells holding ",", a double quote, CR or LF are quoted, so a remark or a line break
// cannot shift the columns; every other line stays the plain comma-joined text.

#include "exchange/csv_file.h"
#include "models/employee.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace system_management {

const QStringList& personnelCsvHeader();

inline const QString kPersonnelCsvEmptyMessage = QStringLiteral("CSV文件为空或格式不正确");
inline const QString kPersonnelCsvHeaderMessage = QStringLiteral("CSV文件表头与预期格式不匹配");

// "人员信息_" + yyyyMMdd_HHmmss of the local time + ".csv".
QString personnelCsvFileName(const QDateTime& localTime);

// The file kind. A resigned employee's line carries two more cells, "是" and the original
// id, which the reader takes back. A reader drops blank lines, which take no line number;
// a file without a line after the header gives kPersonnelCsvEmptyMessage, a header other
// than the ten names kPersonnelCsvHeaderMessage, and a line that Employee::fromCsvRow cannot
// read "导入失败解析第 N 行时出错: " + its message (the header being line 1). `today` is the
// reference day of the working years read.
corvane::CsvFileKind<Employee> personnelCsvKind(QDate today);

// The header and one line per employee, in list order.
QByteArray personnelCsv(const QList<Employee>& employees);

struct PersonnelCsvOutcome {
    std::optional<QString> refusal; // the whole message to show; nothing was read
    QList<Employee> employees;      // one per data line, in file order
};

// Reads a whole file (personnelCsvKind, the working years counted to `today`). Invalid UTF-8
// raises FormatError.
PersonnelCsvOutcome readPersonnelCsv(const QByteArray& bytes, QDate today);

// The imported employees whose id some stored employee has exactly, and the others, each
// in file order.
struct PersonnelSplit {
    QList<Employee> duplicates;
    QList<Employee> fresh;
};
PersonnelSplit splitByStoredIds(const QList<Employee>& imported, const QList<Employee>& stored);

// The duplicate dialog's list: the count, the first ten with id, name and department, and a
// closing line with the count when there are more.
QString duplicateEmployeesText(const QList<Employee>& duplicates);

} // namespace system_management
