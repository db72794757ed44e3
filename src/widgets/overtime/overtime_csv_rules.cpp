/*
 * Turns overtime records into a nine-column CSV and back, and adds the records read to a working
 * list without duplicates. Export and import share csvHeader() for the columns and csvFormat() for
 * the syntax, so a change to either affects both directions. importCsv only builds records;
 * mergeImported takes such a list and appends the new ones, judging sameness by the values in
 * DupKey. The current time comes from the caller, as a value or a function.
 */
#include "widgets/overtime/overtime_csv_rules.h"

#include "core/errors.h"
#include "core/text.h"
#include "widgets/overtime/overtime_entry_rules.h"

#include <QHash>
#include <QSet>

#include <tuple>

using corvane::Moment;

namespace overtime {

namespace {

// Pads with zeros to at least two digits: 7 gives "07", 12 stays "12".
QString twoDigits(int value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

// Seconds are left out: 9:05:40 gives "09:05".
QString timeText(const QTime& time)
{
    return twoDigits(time.hour()) + QLatin1Char(':') + twoDigits(time.minute());
}

// The seven values isDup compares, as a hashable key. -0.0 becomes 0.0 so that the two
// zeros, equal as reals, also hash alike.
struct DupKey {
    QString employeeId;
    QString employeeName;
    QString startDateTime;
    QString endDateTime;
    double overtimeDays = 0;
    double compensatoryDays = 0;
    QString reason;

    friend bool operator==(const DupKey& a, const DupKey& b)
    {
        return std::tie(a.employeeId, a.employeeName, a.startDateTime, a.endDateTime, a.overtimeDays,
                        a.compensatoryDays,
                        a.reason) == std::tie(b.employeeId, b.employeeName, b.startDateTime, b.endDateTime,
                                              b.overtimeDays, b.compensatoryDays, b.reason);
    }
};

double unsignedZero(double value)
{
    return value == 0 ? 0.0 : value;
}

// The id and createdAt stay out of the key: importCsv gives them afresh, so with them a row
// imported a second time would not be recognised.
DupKey dupKey(const OvertimeRecord& record)
{
    using corvane::trimText;
    return DupKey{trimText(record.employeeId()),
                  trimText(record.employeeName()),
                  trimText(record.startDateTime()),
                  trimText(record.endDateTime()),
                  unsignedZero(record.overtimeDays()),
                  unsignedZero(record.compensatoryDays()),
                  trimText(record.reason())};
}

// Must hash no field that operator== ignores: QSet needs equal keys to have equal hashes, or
// duplicates would slip through.
size_t qHash(const DupKey& key, size_t seed = 0)
{
    return qHashMulti(seed, key.employeeId, key.employeeName, key.startDateTime, key.endDateTime,
                      key.overtimeDays, key.compensatoryDays, key.reason);
}

// Adds two cells, date then time, even when there is no moment: now fills the gap, so the later
// columns keep their places.
void appendMomentCells(QStringList& cells, const std::optional<Moment>& moment, const Moment& now)
{
    const Moment shown = moment.value_or(now);
    cells.append(shown.dateText());
    cells.append(timeText(shown.dateTime().time()));
}

// Needs both parts: a date with a blank time gives an empty string, not half a moment.
QString joinedMoment(const QString& date, const QString& time)
{
    return (date.isEmpty() || time.isEmpty()) ? QString() : date + QLatin1Char('T') + time;
}

} // namespace

const QStringList& csvHeader()
{
    // Position matters, not just the names: exportCsv fills its cells and importCsv reads cells 0
    // to 8 in this same order.
    static const QStringList header{
        QStringLiteral("员工ID"),       QStringLiteral("姓名"),       QStringLiteral("开始日期"),
        QStringLiteral("开始时间"),     QStringLiteral("结束日期"),   QStringLiteral("结束时间"),
        QStringLiteral("加(值)班天数"), QStringLiteral("可补休天数"), QStringLiteral("原因/事项")};
    return header;
}

corvane::csv::Format csvFormat()
{
    return corvane::csv::Format{};
}

QString defaultExportFileName(const Moment& now)
{
    const QDateTime local = now.dateTime();
    return QStringLiteral("加(值)班信息列表") + local.toString(QStringLiteral("yyyyMMdd_HHmmss")) +
           QStringLiteral(".csv");
}

QByteArray exportCsv(const QList<const OvertimeRecord*>& records, const Moment& now)
{
    corvane::csv::Rows rows;
    rows.reserve(records.size() + 1);
    rows.append(csvHeader());
    for (const OvertimeRecord* record : records) {
        QStringList cells;
        cells.reserve(9);
        cells.append(record->employeeId());
        cells.append(record->employeeName());
        appendMomentCells(cells, record->startMoment(), now);
        appendMomentCells(cells, record->endMoment(), now);
        cells.append(record->text("overtimeDays"));
        cells.append(record->text("compensatoryDays"));
        cells.append(record->reason());
        rows.append(std::move(cells));
    }
    return corvane::csv::encodeUtf8WithBom(corvane::csv::write(rows, csvFormat()));
}

// Takes out U+FEFF wherever it stands and trims afterwards, so that spaces behind a leading mark
// go too.
QString _norm(const QString& text)
{
    QString cleaned = text;
    cleaned.remove(QChar(0xFEFF));
    return corvane::trimText(cleaned);
}

ImportOutcome importCsv(const QByteArray& bytes, qint64 startCount, const std::function<Moment()>& now)
{
    // The byte-order mark stays in the first header cell, where _norm removes it.
    const QString text = corvane::csv::decodeUtf8(bytes, corvane::csv::Bom::Keep);
    const corvane::csv::Rows rows = corvane::csv::read(text, csvFormat());
    if (rows.isEmpty())
        return {emptyCsvMessage, {}};
    const QStringList& header = rows.first();
    const QStringList& expected = csvHeader();
    // Extra columns on the right are accepted and ignored; a header with fewer columns, or another
    // name among the expected ones, is refused.
    if (header.size() < expected.size())
        return {headerMismatchMessage, {}};
    for (qsizetype i = 0; i < expected.size(); ++i) {
        if (_norm(header.at(i)) != expected.at(i))
            return {headerMismatchMessage, {}};
    }

    ImportOutcome outcome;
    outcome.records.reserve(rows.size() - 1);
    for (qsizetype r = 1; r < rows.size(); ++r) {
        const QStringList& row = rows.at(r);
        // A short row ends the whole import with an exception, so no partial list is returned. The
        // reported number counts the header as row 1: the first data row, r = 1, is named as row
        // 2.
        if (row.size() < 9) {
            throw corvane::FormatError(QStringLiteral("第%1行只有%2列，需要9列").arg(r + 1).arg(row.size()));
        }
        QStringList cells;
        cells.reserve(9);
        for (qsizetype i = 0; i < 9; ++i)
            cells.append(corvane::trimText(row.at(i)));
        OvertimeRecord::Fields fields;
        // Ids run on from startCount: with 5, the first record gets "5" and the next "6".
        fields.id = QString::number(startCount + outcome.records.size());
        fields.employeeId = cells.at(0);
        fields.employeeName = cells.at(1);
        fields.startDateTime = joinedMoment(cells.at(2), cells.at(3));
        fields.endDateTime = joinedMoment(cells.at(4), cells.at(5));
        fields.overtimeDays = readDayText(cells.at(6));
        fields.compensatoryDays = readDayText(cells.at(7));
        fields.reason = cells.at(8);
        fields.createdAt = now().toText();
        outcome.records.append(OvertimeRecord::make(fields));
    }
    return outcome;
}

bool isDup(const OvertimeRecord& a, const OvertimeRecord& b)
{
    return dupKey(a) == dupKey(b);
}

// Keeps the order of both lists and returns how many records were added. Duplicates already in
// working stay as they are.
qsizetype mergeImported(QList<OvertimeRecord>& working, const QList<OvertimeRecord>& imported)
{
    // A hash set of the compared values skips exactly the rows that comparing each
    // imported record with every entry would skip, without the quadratic cost.
    QSet<DupKey> seen;
    seen.reserve(working.size() + imported.size());
    for (const OvertimeRecord& entry : working)
        seen.insert(dupKey(entry));
    qsizetype appended = 0;
    for (const OvertimeRecord& record : imported) {
        DupKey key = dupKey(record);
        if (seen.contains(key))
            continue;
        // The key of an appended record joins the set, so a repeat within the imported list is
        // skipped as well.
        seen.insert(std::move(key));
        working.append(record);
        ++appended;
    }
    return appended;
}

} // namespace overtime
