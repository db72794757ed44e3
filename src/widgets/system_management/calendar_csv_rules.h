#pragma once

// The two small files of the holiday and working-day dialogs. Both: UTF-8 with the
// byte-order mark, "," between cells without quoting, LF after every line, the header
// first, one entry per further line.

#include "core/json.h"
#include "widgets/system_management/option_list_rules.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace system_management {

inline const QString holidayCsvHeader = QStringLiteral("开始日期,结束日期,类型");
inline const QString workDayCsvHeader = QStringLiteral("星期,时间段");
inline const QString holidayCsvFormatMessage =
    QStringLiteral("文件格式不正确请确保CSV文件包含开始日期结束日期和类型列");
inline const QString workDayCsvFormatMessage =
    QStringLiteral("文件格式不正确请确保CSV文件包含星期和时间段列");

// "放假调休_" / "工作日设置_" + yyyyMMdd_HHmmss of the local time + ".csv".
QString holidayCsvFileName(const QDateTime& localTime);
QString workDayCsvFileName(const QDateTime& localTime);

// Start date, end date and type of every entry, in list order.
QByteArray holidayCsv(const corvane::Json& records);
// Weekday and period of every pair, in list order.
QByteArray workDayCsv(const QList<WorkDayPair>& pairs);

// What an import read, or why it read nothing.
template <typename Entries> struct CalendarCsvOutcome {
    std::optional<QString> refusal;
    Entries entries;
};

// Entries of a holiday file, in file order: id = nowMs() (read for each line) + "_" + the
// line's position (header 0), the first three cells trimmed; no description, no period.
// Refused: a header without its three texts (holidayCsvFormatMessage), and a date cell that
// the leave-day count cannot read ("第 N 行的日期无法识别: " + the cell, N counted from 1 at
// the header). Invalid UTF-8 raises FormatError.
CalendarCsvOutcome<corvane::Json> readHolidayCsv(const QByteArray& bytes,
                                                 const std::function<qint64()>& nowMs);
// Pairs of a working-day file, in file order, repeats kept. Refused: a header without its
// two texts (workDayCsvFormatMessage), and a weekday other than 周一…周日 or a period other
// than 全天, 上午, 下午 ("第 N 行的星期或时间段无法识别: " + the line).
CalendarCsvOutcome<QList<WorkDayPair>> readWorkDayCsv(const QByteArray& bytes);

// The refusal text of adding a pair the list holds already, none when it may be added.
std::optional<QString> workDayAdditionRefusal(const QList<WorkDayPair>& pairs, const WorkDayPair& pair);
// The texts the pattern is stored as: day + "-" + period.
QStringList workDayTexts(const QList<WorkDayPair>& pairs);

} // namespace system_management
