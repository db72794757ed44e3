/*
 * Writes parental leave entries as CSV and reads such files back, finding the columns by their
 * titles instead of by fixed places. On import, readCsvRows hands the header to csvColumns, whose
 * result is used to build the row reader; that reader then turns rows into entries and switches
 * off those that have already expired. Export needs no such lookup, as writeExportRow has its own
 * fixed order matching csvHeader. A row with missing cells is read with empty texts, not refused.
 */
#include "exchange/parental_leave_csv.h"

#include "core/json.h"
#include "core/text.h"
#include "exchange/stored_text.h"
#include "services/parental_entitlement.h"

#include <array>
#include <iterator>
#include <string_view>

namespace parental_leave {

namespace {

// Positions in the order of csvHeader. Only the row reader consults them, since writeExportRow
// keeps its own order.
const CsvColumns& exportColumns()
{
    static const CsvColumns columns{0, 1, 2, 3, 4, 5, 6, 7, 8};
    return columns;
}

// A case-sensitive substring test: csvColumns lowers its cells first, so the words have to be
// lower-case too.
bool holdsAny(const QString& cell, std::initializer_list<QStringView> words)
{
    for (QStringView word : words) {
        if (cell.contains(word))
            return true;
    }
    return false;
}

// Expects a trimmed cell. An empty one counts as active, so a file without that column does not
// switch its entries off; "否", "0" or other text gives inactive.
bool activeCell(const QString& cell)
{
    return cell.isEmpty() || cell == QStringLiteral("1") || cell == QStringLiteral("是") ||
           cell.compare(QStringLiteral("true"), Qt::CaseInsensitive) == 0;
}

// The cells of an entry as ParentalLeaveInfo's readers give them, from one walk over its
// keys and written as they stand in the entry: exports of thousands of entries would
// otherwise look every key up twice and turn every text into a string and back.
void writeExportRow(corvane::CsvFileWriter& file, const ParentalLeaveInfo& info)
{
    using namespace std::string_view_literals;
    // In the order of csvHeader, with "active" last: the loop below stops before the last key, and
    // values.back() picks it up for the yes/no cell.
    static constexpr std::array keys{"employeeId"sv, "employeeName"sv, "childName"sv,
                                     "birthDate"sv,  "startDate"sv,    "endDate"sv,
                                     "quota"sv,      "remarks"sv,      "active"sv};
    const auto values = corvane::memberValues(info.json(), keys);
    for (std::size_t k = 0; k + 1 < keys.size(); ++k)
        corvane::writeStoredCell(file, values[k]);
    // An entry without the flag counts as active, any value but true as inactive.
    const corvane::Json* flag = values.back();
    const bool active = !flag || (flag->is_boolean() && flag->get<bool>());
    file.cell(active ? QStringView(u"是") : QStringView(u"否"));
}

} // namespace

const QStringList& csvHeader()
{
    static const QStringList header{
        QStringLiteral("员工编号"), QStringLiteral("姓名"),     QStringLiteral("子女姓名"),
        QStringLiteral("出生日期"), QStringLiteral("开始日期"), QStringLiteral("结束日期"),
        QStringLiteral("额度"),     QStringLiteral("备注"),     QStringLiteral("启用")};
    return header;
}

const corvane::CsvFileForm& csvForm()
{
    static const corvane::CsvFileForm form = [] {
        corvane::CsvFileForm f;
        f.header = csvHeader();
        f.format.lineEnd = QStringLiteral("\n");
        f.cells = corvane::CsvCells::Quoted;
        f.lineEnds = corvane::CsvLineEnds::AfterEvery;
        f.bomOnRead = corvane::csv::Bom::Strip;
        f.headerTest = corvane::CsvHeaderTest::None; // the columns decide, see csvColumns
        return f;
    }();
    return form;
}

// The first matching cell wins and later ones are ignored. Each column is tested on its own, so
// one cell may serve several; a column that no title matches stays unset.
CsvColumns csvColumns(const QStringList& header)
{
    CsvColumns columns;
    const auto take = [](std::optional<qsizetype>& column, qsizetype at, bool matches) {
        if (!column && matches)
            column = at;
    };
    for (qsizetype at = 0; at < header.size(); ++at) {
        const QString cell = corvane::trimText(header.at(at)).toLower();
        take(columns.employeeId, at, holdsAny(cell, {u"员工编号", u"employeeid"}));
        // "子女姓名" also contains "姓名", so without the second test a child's name column placed first
        // would be taken as the employee's.
        take(columns.employeeName, at, cell.contains(u"姓名") && !cell.contains(u"子女"));
        take(columns.childName, at, holdsAny(cell, {u"子女姓名", u"childname"}));
        take(columns.birthDate, at, holdsAny(cell, {u"出生日期", u"birth"}));
        take(columns.startDate, at, holdsAny(cell, {u"开始日期", u"start"}));
        take(columns.endDate, at, holdsAny(cell, {u"结束日期", u"end"}));
        take(columns.quota, at, holdsAny(cell, {u"额度", u"quota"}));
        take(columns.remarks, at, holdsAny(cell, {u"备注", u"remark"}));
        take(columns.active, at, holdsAny(cell, {u"启用", u"active"}));
    }
    return columns;
}

corvane::CsvFileKind<ParentalLeaveInfo> csvKind(const CsvColumns& columns, std::function<qint64()> nowMs,
                                                QDate today)
{
    corvane::CsvFileKind<ParentalLeaveInfo> kind;
    kind.form = csvForm();
    kind.writeRow = &writeExportRow;
    kind.fromRow = [columns, nowMs = std::move(nowMs),
                    today](const QStringList& cells, qsizetype position) -> std::optional<ParentalLeaveInfo> {
        if (cells.size() == 1 && corvane::trimText(cells.first()).isEmpty())
            return std::nullopt; // a blank line, still counted by the next rows' ids
        const auto value = [&cells](const std::optional<qsizetype>& column) {
            return column && *column < cells.size() ? corvane::trimText(cells.at(*column)) : QString();
        };
        // At 1000 ms, position 3 gives the id "1000_3"; the position keeps ids apart when several
        // rows are read within one millisecond.
        ParentalLeaveInfo info = ParentalLeaveInfo::make(
            {QString::number(nowMs()) + QLatin1Char('_') + QString::number(position),
             value(columns.employeeId), value(columns.employeeName), value(columns.childName),
             value(columns.birthDate), value(columns.startDate), value(columns.endDate), value(columns.quota),
             value(columns.remarks), activeCell(value(columns.active))});
        // Works in one direction only: an expired entry is switched off, but one marked inactive
        // is left so even if it has not expired.
        if (info.active() && isParentalInfoExpired(info, today))
            info.set("active", false);
        return info;
    };
    return kind;
}

QString csvFileName(const QDateTime& localTime)
{
    return u"育儿假信息_" + localTime.toString(QStringLiteral("yyyyMMdd_HHmmss")) + u".csv";
}

QByteArray exportCsv(const QList<ParentalLeaveInfo>& infos)
{
    return corvane::exportCsvFile(csvKind(exportColumns(), {}, QDate()), infos);
}

corvane::CsvImport<ParentalLeaveInfo> importCsv(const QByteArray& bytes, const std::function<qint64()>& nowMs,
                                                QDate today)
{
    // The header names the columns; the rows become entries as they are read.
    std::optional<corvane::CsvFileKind<ParentalLeaveInfo>> kind;
    const auto columnsOf = [&](const QStringList& header) -> std::optional<QString> {
        const CsvColumns columns = csvColumns(header);
        // A name column and at least one date column are required: 姓名 with 结束日期 passes, 姓名 with
        // only 额度 is refused.
        if (!columns.employeeName || (!columns.startDate && !columns.endDate))
            return kCsvColumnsMessage;
        kind = csvKind(columns, nowMs, today);
        return std::nullopt;
    };
    corvane::CsvImport<ParentalLeaveInfo> outcome;
    // Dereferences `kind` without a check, so it relies on columnsOf having accepted the header
    // before the first row arrives.
    const auto take = [&](corvane::CsvFileRow&& row) {
        if (std::optional<ParentalLeaveInfo> info = kind->fromRow(row.cells, row.position))
            outcome.records.append(std::move(*info));
    };
    // Reads with csvForm() because no kind exists until the header has been seen.
    outcome.refusal = corvane::readCsvRows(csvForm(), bytes, columnsOf, take);
    return outcome;
}

} // namespace parental_leave
