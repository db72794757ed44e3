/*
 * Describes the two calendar files to the shared CSV code as kinds, each a form plus row
 * conversions, and wraps them in export and import calls. An export passes the kind and its
 * records to exportCsvFile, which writes the header and then one row per record. An import runs
 * importCsvFile, which tests the header and hands each non-blank line to the kind's fromRow: a
 * record is kept, an empty result skips the line, and a CsvRefusal ends the import with a message
 * and no records.
 */
#include "exchange/calendar_csv.h"

#include "core/text.h"
#include "models/calendar_entries.h"
#include "services/leave_calendar.h"

#include <array>
#include <string>
#include <string_view>

namespace system_management {

namespace {

QString stamped(const QString& prefix, const QDateTime& localTime)
{
    return prefix + localTime.toString(QStringLiteral("yyyyMMdd_HHmmss")) + QStringLiteral(".csv");
}

// Plain cells, LF after every line, the header found by its texts anywhere in its line.
corvane::CsvFileForm calendarForm(QStringList header, QString headerRefusal)
{
    corvane::CsvFileForm form;
    form.header = std::move(header);
    form.format.lineEnd = QStringLiteral("\n");
    form.cells = corvane::CsvCells::Plain;
    form.lineEnds = corvane::CsvLineEnds::AfterEvery;
    // Columns may be added or renamed around the expected texts and the header still passes, but
    // cells are then taken by position, so the column order must stay as written.
    form.headerTest = corvane::CsvHeaderTest::ContainsAll;
    form.headerRefusal = std::move(headerRefusal);
    return form;
}

// The first `count` cells trimmed; none when the line has fewer.
std::optional<QStringList> leadingCells(const QStringList& cells, qsizetype count)
{
    // With a count of 3, a line of two cells is skipped without an error, while a line of five
    // gives its first three.
    if (cells.size() < count)
        return std::nullopt;
    QStringList taken;
    taken.reserve(count);
    for (qsizetype c = 0; c < count; ++c)
        taken.append(corvane::trimText(cells.at(c)));
    return taken;
}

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

corvane::CsvFileKind<corvane::Json> holidayCsvKind(std::function<qint64()> nowMs)
{
    corvane::CsvFileKind<corvane::Json> kind;
    kind.form = calendarForm({QStringLiteral("开始日期"), QStringLiteral("结束日期"), QStringLiteral("类型")},
                             kHolidayCsvFormatMessage);
    kind.toRow = [](const corvane::Json& entry) {
        return QStringList{holidayText(entry, "startDate"), holidayText(entry, "endDate"),
                           holidayText(entry, "type")};
    };
    // The same cells written straight into the file: a text's bytes as the string of them
    // reads, any other value's text as toRow gives it.
    kind.writeRow = [](corvane::CsvFileWriter& file, const corvane::Json& entry) {
        using namespace std::string_view_literals;
        // The order here is the column order and must match the header and toRow. The views cover
        // string literals, so data() further down is null-terminated.
        static constexpr std::array keys{"startDate"sv, "endDate"sv, "type"sv};
        const auto values = corvane::memberValues(entry, keys);
        for (std::size_t k = 0; k < keys.size(); ++k) {
            const corvane::Json* value = values[k];
            // A missing or null member still writes an empty cell; leaving it out would shift the
            // later cells one column left.
            if (!value || value->is_null()) {
                file.cell(QStringView());
                continue;
            }
            if (value->is_string())
                file.utf8Cell(value->get_ref<const std::string&>());
            else
                file.cell(holidayText(entry, keys[k].data()));
        }
    };
    // The kind keeps its own copy of the clock, which is called only for lines that pass the date
    // check.
    kind.fromRow = [nowMs = std::move(nowMs)](const QStringList& row,
                                              qsizetype position) -> std::optional<corvane::Json> {
        const std::optional<QStringList> cells = leadingCells(row, 3);
        if (!cells)
            return std::nullopt;
        for (int c = 0; c < 2; ++c) {
            if (!LeaveCalendar::isReadableDate(cells->at(c)))
                throw corvane::CsvRefusal(QStringLiteral("第 %1 行的日期无法识别: ").arg(position + 1) +
                                          cells->at(c));
        }
        corvane::Json entry = corvane::Json::object();
        // The position keeps ids distinct within one file even when several lines are read in the
        // same millisecond: time 5000 at positions 1 and 2 gives "5000_1" and "5000_2".
        entry["id"] =
            corvane::toJson(QString::number(nowMs()) + QLatin1Char('_') + QString::number(position));
        entry["startDate"] = corvane::toJson(cells->at(0));
        entry["endDate"] = corvane::toJson(cells->at(1));
        entry["type"] = corvane::toJson(cells->at(2));
        return entry;
    };
    return kind;
}

corvane::CsvFileKind<WorkDayPair> workDayCsvKind()
{
    corvane::CsvFileKind<WorkDayPair> kind;
    kind.form = calendarForm({QStringLiteral("星期"), QStringLiteral("时间段")}, kWorkDayCsvFormatMessage);
    kind.toRow = [](const WorkDayPair& pair) { return QStringList{pair.day, pair.period}; };
    kind.fromRow = [](const QStringList& row, qsizetype position) -> std::optional<WorkDayPair> {
        const std::optional<QStringList> cells = leadingCells(row, 2);
        if (!cells)
            return std::nullopt;
        // Both cells must equal a listed name exactly after trimming. One unknown value discards
        // the pairs already read too, since importCsvFile clears its records on a refusal.
        if (!weekdays().contains(cells->at(0)) || !periods().contains(cells->at(1)))
            throw corvane::CsvRefusal(QStringLiteral("第 %1 行的星期或时间段无法识别: ").arg(position + 1) +
                                      row.join(QLatin1Char(',')));
        return WorkDayPair{cells->at(0), cells->at(1)};
    };
    return kind;
}

QByteArray holidayCsv(const corvane::Json& records)
{
    // An empty clock is enough here, because only fromRow calls it and an export never runs
    // fromRow.
    return corvane::exportCsvFile(holidayCsvKind({}), records);
}

QByteArray workDayCsv(const QList<WorkDayPair>& pairs)
{
    return corvane::exportCsvFile(workDayCsvKind(), pairs);
}

CalendarCsvOutcome<corvane::Json> readHolidayCsv(const QByteArray& bytes,
                                                 const std::function<qint64()>& nowMs)
{
    corvane::CsvImport<corvane::Json> read = corvane::importCsvFile(holidayCsvKind(nowMs), bytes);
    // Starting from an explicit array makes a refused or empty file give [] and not a JSON null.
    CalendarCsvOutcome<corvane::Json> outcome{std::move(read.refusal), corvane::Json::array()};
    for (corvane::Json& entry : read.records)
        outcome.entries.push_back(std::move(entry));
    return outcome;
}

CalendarCsvOutcome<QList<WorkDayPair>> readWorkDayCsv(const QByteArray& bytes)
{
    corvane::CsvImport<WorkDayPair> read = corvane::importCsvFile(workDayCsvKind(), bytes);
    return {std::move(read.refusal), std::move(read.records)};
}

} // namespace system_management
