/*
 * Turns holiday entries and working-day pairs into small CSV files and reads such files back.
 * Writing gathers the cells of each entry into rows and passes them with a header to linesFile.
 * Reading goes through readLines, which tests the header, cuts up each data line and hands its
 * cells to a lambda that either adds an entry to the outcome or returns a refusal. The first
 * refusal ends the reading, and the entries gathered so far are then emptied, so a caller gets the
 * whole file or nothing.
 */
#include "widgets/system_management/calendar_csv_rules.h"

#include "core/csv.h"
#include "core/text.h"
#include "services/leave_calendar.h"
#include "widgets/system_management/holiday_rules.h"

namespace system_management {

namespace {

// The stamp has no colons, so it can stand in a file name: 5 March 2024, 09:07:02 with the prefix
// 放假调休_ gives 放假调休_20240305_090702.csv.
QString stamped(const QString& prefix, const QDateTime& localTime)
{
    return prefix + localTime.toString(QStringLiteral("yyyyMMdd_HHmmss")) + QStringLiteral(".csv");
}

QByteArray linesFile(const QString& header, const QList<QStringList>& rows)
{
    // With no rows the result is the header line alone, which the readers accept as a file without
    // entries.
    QString text = header + QLatin1Char('\n');
    for (const QStringList& cells : rows)
        text += cells.join(QLatin1Char(',')) + QLatin1Char('\n');
    return corvane::csv::encodeUtf8WithBom(text);
}

// Reads the lines of a file after its header test: each data line trimmed, empty ones and
// those of fewer than `cells` cells skipped, the first cells trimmed and handed to `take`
// with the line's position (header 0) and its trimmed text. `take` gives a refusal to stop.
std::optional<QString>
readLines(const QByteArray& bytes, const QStringList& required, const QString& formatMessage, int cells,
          const std::function<std::optional<QString>(const QStringList&, int, const QString&)>& take)
{
    // Splitting gives at least one piece even for an empty file, so first() below has a line to
    // read; such a file then fails the header test.
    const QStringList lines =
        corvane::csv::decodeUtf8(bytes, corvane::csv::Bom::Strip).split(QLatin1Char('\n'));
    const QString header = corvane::trimText(lines.first()).toLower();
    // Each text may stand anywhere in the header, so further columns are accepted. The header is
    // lowercased first, so a required text with Latin letters would have to be given in lower
    // case.
    for (const QString& text : required) {
        if (!header.contains(text))
            return formatMessage;
    }
    for (int i = 1; i < int(lines.size()); ++i) {
        const QString line = corvane::trimText(lines.at(i));
        if (line.isEmpty())
            continue;
        const QStringList parts = line.split(QLatin1Char(','));
        // Cells beyond the required number are ignored, but a line with too few is passed over
        // without a refusal.
        if (parts.size() < cells)
            continue;
        QStringList taken;
        for (int c = 0; c < cells; ++c)
            taken.append(corvane::trimText(parts.at(c)));
        if (auto refusal = take(taken, i, line))
            return refusal;
    }
    return std::nullopt;
}

// The lists are built on first use and shared afterwards. Both are matched as whole texts, so 周一
// passes and 星期一 is refused.
const QStringList& weekdays()
{
    static const QStringList names{QStringLiteral("周一"), QStringLiteral("周二"), QStringLiteral("周三"),
                                   QStringLiteral("周四"), QStringLiteral("周五"), QStringLiteral("周六"),
                                   QStringLiteral("周日")};
    return names;
}

const QStringList& periods()
{
    static const QStringList names{QStringLiteral("全天"), QStringLiteral("上午"), QStringLiteral("下午")};
    return names;
}

} // namespace

QString holidayCsvFileName(const QDateTime& localTime)
{
    return stamped(QStringLiteral("放假调休_"), localTime);
}

QString workDayCsvFileName(const QDateTime& localTime)
{
    return stamped(QStringLiteral("工作日设置_"), localTime);
}

QByteArray holidayCsv(const corvane::Json& records)
{
    QList<QStringList> rows;
    rows.reserve(qsizetype(records.size()));
    for (const corvane::Json& entry : records)
        rows.append(
            {holidayText(entry, "startDate"), holidayText(entry, "endDate"), holidayText(entry, "type")});
    return linesFile(holidayCsvHeader, rows);
}

QByteArray workDayCsv(const QList<WorkDayPair>& pairs)
{
    QList<QStringList> rows;
    rows.reserve(pairs.size());
    for (const WorkDayPair& pair : pairs)
        rows.append({pair.day, pair.period});
    return linesFile(workDayCsvHeader, rows);
}

CalendarCsvOutcome<corvane::Json> readHolidayCsv(const QByteArray& bytes,
                                                 const std::function<qint64()>& nowMs)
{
    // The entries start as an array so that a file with only a header still gives an empty list.
    CalendarCsvOutcome<corvane::Json> outcome{std::nullopt, corvane::Json::array()};
    const auto take = [&](const QStringList& cells, int position, const QString&) -> std::optional<QString> {
        // Only the two dates are tested here; the type is taken as it stands.
        for (int c = 0; c < 2; ++c) {
            if (!LeaveCalendar::isReadableDate(cells.at(c)))
                return QStringLiteral("第 %1 行的日期无法识别: ").arg(position + 1) + cells.at(c);
        }
        corvane::Json entry = corvane::Json::object();
        // The position keeps ids apart when several lines are read within one millisecond:
        // 1700000000000 gives 1700000000000_1 and 1700000000000_2.
        entry["id"] =
            corvane::toJson(QString::number(nowMs()) + QLatin1Char('_') + QString::number(position));
        entry["startDate"] = corvane::toJson(cells.at(0));
        entry["endDate"] = corvane::toJson(cells.at(1));
        entry["type"] = corvane::toJson(cells.at(2));
        outcome.entries.push_back(std::move(entry));
        return std::nullopt;
    };
    outcome.refusal =
        readLines(bytes, {QStringLiteral("开始日期"), QStringLiteral("结束日期"), QStringLiteral("类型")},
                  holidayCsvFormatMessage, 3, take);
    if (outcome.refusal)
        outcome.entries = corvane::Json::array();
    return outcome;
}

CalendarCsvOutcome<QList<WorkDayPair>> readWorkDayCsv(const QByteArray& bytes)
{
    CalendarCsvOutcome<QList<WorkDayPair>> outcome;
    const auto take = [&](const QStringList& cells, int position,
                          const QString& line) -> std::optional<QString> {
        // One unknown word refuses the whole file, and the message quotes the full line because
        // either cell may be the cause.
        if (!weekdays().contains(cells.at(0)) || !periods().contains(cells.at(1)))
            return QStringLiteral("第 %1 行的星期或时间段无法识别: ").arg(position + 1) + line;
        outcome.entries.append({cells.at(0), cells.at(1)});
        return std::nullopt;
    };
    outcome.refusal = readLines(bytes, {QStringLiteral("星期"), QStringLiteral("时间段")},
                                workDayCsvFormatMessage, 2, take);
    // Pairs accepted before the refused line are dropped, so no partial pattern reaches the
    // caller.
    if (outcome.refusal)
        outcome.entries.clear();
    return outcome;
}

std::optional<QString> workDayAdditionRefusal(const QList<WorkDayPair>& pairs, const WorkDayPair& pair)
{
    if (pairs.contains(pair))
        return QStringLiteral("该工作日设置已存在");
    return std::nullopt;
}

QStringList workDayTexts(const QList<WorkDayPair>& pairs)
{
    QStringList texts;
    texts.reserve(pairs.size());
    for (const WorkDayPair& pair : pairs)
        texts.append(pair.day + QLatin1Char('-') + pair.period);
    return texts;
}

} // namespace system_management
