#pragma once

// The two small files of the holiday and working-day dialogs. Both: UTF-8 with the
// byte-order mark, "," between cells without quoting, LF after every line, the header
// first, one entry per further line.

#include "core/json.h"
#include "exchange/csv_file.h"
#include "models/calendar_entries.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace system_management {

inline const QString kHolidayCsvFormatMessage =
    QStringLiteral("文件格式不正确请确保CSV文件包含开始日期结束日期和类型列");
inline const QString kWorkDayCsvFormatMessage =
    QStringLiteral("文件格式不正确请确保CSV文件包含星期和时间段列");

// "放假调休_" / "工作日设置_" + yyyyMMdd_HHmmss of the local time + ".csv".
QString holidayCsvFileName(const QDateTime& localTime);
QString workDayCsvFileName(const QDateTime& localTime);

// The holiday file: start date, end date and type of every entry. A reader takes the header
// that holds its three texts anywhere (else kHolidayCsvFormatMessage) and reads columns by
// position. An entry read is the first three cells trimmed, with the id nowMs() (read for
// each line) + "_" + the line's position (header 0), no description and no period; a line
// of fewer cells is skipped. A date cell that the leave-day count cannot read refuses the
// file: "第 N 行的日期无法识别: " + the cell, N counted from 1 at the header.
corvane::CsvFileKind<corvane::Json> holidayCsvKind(std::function<qint64()> nowMs);
// The working-day file: weekday and period of every pair, repeats kept. A reader takes the
// header holding both texts (else kWorkDayCsvFormatMessage); a weekday other than 周一…周日 or
// a period other than 全天, 上午, 下午 refuses the file ("第 N 行的星期或时间段无法识别: " + the
// trimmed line).
corvane::CsvFileKind<WorkDayPair> workDayCsvKind();

// The holiday file of the entries, in list order.
QByteArray holidayCsv(const corvane::Json& records);
// The working-day file of the pairs, in list order.
QByteArray workDayCsv(const QList<WorkDayPair>& pairs);

// What an import read, or why it read nothing.
template <typename Entries> struct CalendarCsvOutcome {
    std::optional<QString> refusal;
    Entries entries;
};

// The entries of a holiday file (holidayCsvKind), in file order, as a JSON array. Invalid
// UTF-8 raises FormatError.
CalendarCsvOutcome<corvane::Json> readHolidayCsv(const QByteArray& bytes,
                                                 const std::function<qint64()>& nowMs);
// The pairs of a working-day file (workDayCsvKind), in file order.
CalendarCsvOutcome<QList<WorkDayPair>> readWorkDayCsv(const QByteArray& bytes);

} // namespace system_management
