/*
 * Turns overtime records into CSV rows and back, and merges imported records into a list without
 * adding duplicates. csvKind bundles the form with row writers and a row reader; exportCsv and
 * importCsv each build that bundle with the arguments their own direction needs and hand it to the
 * shared CSV functions. Import only builds records: comparing them with the entries already held
 * is a separate step, mergeImported. That step and isDup both compare through dupKey, so they
 * agree on what counts as the same record.
 */
#include "exchange/overtime_csv.h"

#include "core/errors.h"
#include "core/moment.h"
#include "core/text.h"
#include "core/time_text.h"
#include "exchange/stored_text.h"
#include "models/day_text.h"
#include "models/overtime_record.h"

#include <QHash>
#include <QMultiHash>

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <tuple>

using corvane::Moment;

namespace overtime {

namespace {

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

    // The day values are compared with no tolerance: 0.1 + 0.2 and 0.3 differ here. Texts are
    // compared as they stand in the key, so trimming has to happen before, in dupKey.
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

// Must not cover a value that operator== ignores, or equal keys could hash apart. mergeImported
// stores these hashes and looks them up later, which works because both calls use the same default
// seed.
size_t qHash(const DupKey& key, size_t seed = 0)
{
    return qHashMulti(seed, key.employeeId, key.employeeName, key.startDateTime, key.endDateTime,
                      key.overtimeDays, key.compensatoryDays, key.reason);
}

// The moment's own local date and time: no conversion through the zone rules, which would
// ask the system for them again for each cell.
void appendMomentCells(QStringList& cells, const std::optional<Moment>& moment, const Moment& now)
{
    const Moment shown = moment.value_or(now);
    cells.append(shown.dateText());
    cells.append(corvane::hourMinuteText(shown.time()));
}

// "2024-05-01" and "08:30" give "2024-05-01T08:30". If either half is empty the result is empty,
// so half a moment does not reach the record.
QString joinedMoment(const QString& date, const QString& time)
{
    return (date.isEmpty() || time.isEmpty()) ? QString() : date + QLatin1Char('T') + time;
}

} // namespace

const QStringList& csvHeader()
{
    // toRow, writeRow and fromRow address cells by position, so moving a title here means moving
    // the matching cell in all three.
    static const QStringList header{
        QStringLiteral("员工ID"),       QStringLiteral("姓名"),       QStringLiteral("开始日期"),
        QStringLiteral("开始时间"),     QStringLiteral("结束日期"),   QStringLiteral("结束时间"),
        QStringLiteral("加(值)班天数"), QStringLiteral("可补休天数"), QStringLiteral("原因/事项")};
    return header;
}

const corvane::CsvFileForm& csvForm()
{
    static const corvane::CsvFileForm form{.header = csvHeader(),
                                           .format = {},
                                           .cells = corvane::CsvCells::Quoted,
                                           .lineEnds = corvane::CsvLineEnds::Between,
                                           .bomOnRead = corvane::csv::Bom::Keep,
                                           .headerTest = corvane::CsvHeaderTest::LeadingCells,
                                           .emptyRefusal = kEmptyCsvMessage,
                                           .headerRefusal = kHeaderMismatchMessage};
    return form;
}

// `now` is called by fromRow alone and without a check, so an empty function is acceptable only
// where no row is read; calling one throws std::bad_function_call.
corvane::CsvFileKind<OvertimeRecord> csvKind(const Moment& exportNow, qint64 firstId,
                                             std::function<Moment()> now)
{
    corvane::CsvFileKind<OvertimeRecord> kind;
    kind.form = csvForm();
    kind.toRow = [exportNow](const OvertimeRecord& record) {
        QStringList cells;
        cells.reserve(9);
        cells.append(record.employeeId());
        cells.append(record.employeeName());
        appendMomentCells(cells, record.startMoment(), exportNow);
        appendMomentCells(cells, record.endMoment(), exportNow);
        cells.append(record.text("overtimeDays"));
        cells.append(record.text("compensatoryDays"));
        cells.append(record.reason());
        return cells;
    };
    // The same cells written straight into the file from the record's own members.
    kind.writeRow = [exportNow](corvane::CsvFileWriter& file, const OvertimeRecord& record) {
        using namespace std::string_view_literals;
        // The numbers passed to textCell and momentCells below are positions in this array. Seven
        // keys fill nine cells because each of the two moments takes a date cell and a time cell.
        static constexpr std::array keys{"employeeId"sv,  "employeeName"sv, "startDateTime"sv,
                                         "endDateTime"sv, "overtimeDays"sv, "compensatoryDays"sv,
                                         "reason"sv};
        const auto values = corvane::memberValues(record.json(), keys);
        const auto textCell = [&](std::size_t k) { corvane::writeStoredCell(file, values[k]); };
        std::string room;
        const auto momentCells = [&](std::size_t k) {
            const std::optional<std::string_view> text = corvane::storedTextUtf8(values[k], room);
            const auto parts = text ? corvane::isoMomentDateAndMinute(*text) : std::nullopt;
            if (parts) {
                file.cell(QLatin1StringView(parts->date.data(), qsizetype(parts->date.size())));
                file.cell(QLatin1StringView(parts->minute.data(), qsizetype(parts->minute.size())));
                return;
            }
            // An array or an object is read by its text, as toRow reads it.
            const Moment shown = text ? exportNow : record.moment(keys[k].data()).value_or(exportNow);
            char date[10];
            char minute[5];
            file.cell(corvane::dateChars(shown.date(), date));
            file.cell(corvane::hourMinuteChars(shown.time(), minute));
        };
        // These calls set the column order: the id and name fill cells 0 and 1, the two moments
        // cells 2-3 and 4-5, and the day values and reason cells 6 to 8.
        textCell(0);
        textCell(1);
        momentCells(2);
        momentCells(3);
        textCell(4);
        textCell(5);
        textCell(6);
    };
    kind.fromRow = [firstId, now = std::move(now)](const QStringList& row,
                                                   qsizetype position) -> std::optional<OvertimeRecord> {
        // Guards the at(i) calls below, which need nine cells. Longer rows pass and their extra
        // cells are ignored. The message adds one for the header row: position 3 is reported as
        // row 4.
        if (row.size() < 9) {
            throw corvane::FormatError(
                QStringLiteral("第%1行只有%2列，需要9列").arg(position + 1).arg(row.size()));
        }
        QStringList cells;
        cells.reserve(9);
        for (qsizetype i = 0; i < 9; ++i)
            cells.append(corvane::trimText(row.at(i)));
        OvertimeRecord::Fields fields;
        // With firstId 100, position 3 gets the id 102. The id follows the position in the file,
        // not the number of records kept, so duplicates dropped later by mergeImported leave gaps.
        fields.id = QString::number(firstId + position - 1);
        fields.employeeId = cells.at(0);
        fields.employeeName = cells.at(1);
        fields.startDateTime = joinedMoment(cells.at(2), cells.at(3));
        fields.endDateTime = joinedMoment(cells.at(4), cells.at(5));
        fields.overtimeDays = readDayText(cells.at(6));
        fields.compensatoryDays = readDayText(cells.at(7));
        fields.reason = cells.at(8);
        fields.createdAt = now().toText();
        return OvertimeRecord::make(fields);
    };
    return kind;
}

QString defaultExportFileName(const Moment& now)
{
    const QDateTime local = now.dateTime();
    return QStringLiteral("加(值)班信息列表") + local.toString(QStringLiteral("yyyyMMdd_HHmmss")) +
           QStringLiteral(".csv");
}

QByteArray exportCsv(const QList<const OvertimeRecord*>& records, const Moment& now)
{
    return corvane::exportCsvFile(csvKind(now, 0, {}), records);
}

ImportOutcome importCsv(const QByteArray& bytes, qint64 startCount, const std::function<Moment()>& now)
{
    return corvane::importCsvFile(csvKind(Moment(), startCount, now), bytes);
}

bool isDup(const OvertimeRecord& a, const OvertimeRecord& b)
{
    return dupKey(a) == dupKey(b);
}

qsizetype mergeImported(QList<OvertimeRecord>& working, QList<OvertimeRecord> imported)
{
    // A hash of the compared values finds the entries that may be the same record, and only
    // those are compared in full: exactly the rows that comparing each imported record with
    // every entry would skip, without the quadratic cost. Only hashes are kept, so a large
    // import does not hold a second copy of every compared text.
    QMultiHash<size_t, qsizetype> seen;
    seen.reserve(working.size() + imported.size());
    for (qsizetype i = 0; i < working.size(); ++i)
        seen.insert(qHash(dupKey(working.at(i))), i);
    // Reads the current contents of `working` by index, which stays valid because this function
    // only appends to the list. Equal hashes alone prove nothing, so the full key decides.
    const auto known = [&](const DupKey& key, size_t hash) {
        const auto [from, to] = seen.equal_range(hash);
        return std::any_of(from, to, [&](qsizetype at) { return dupKey(working.at(at)) == key; });
    };
    qsizetype appended = 0;
    for (OvertimeRecord& record : imported) {
        const DupKey key = dupKey(record);
        const size_t hash = qHash(key);
        if (known(key, hash))
            continue;
        // The size before the append is the index the record is about to take: with 3 entries, 3
        // is stored and the record lands at 3. Swapping this line with the append would store 4,
        // past the end. Entering the hash here also catches repeats within the import: a list [A]
        // given [A, B, B] ends as [A, B] and the result is 1.
        seen.insert(hash, working.size());
        working.append(std::move(record));
        ++appended;
    }
    return appended;
}

} // namespace overtime
