#pragma once

#include "core/background_pool.h"
#include "core/csv.h"
#include "core/errors.h"
#include "core/moment.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <algorithm>
#include <cstddef>
#include <exception>
#include <functional>
#include <optional>
#include <type_traits>
#include <vector>

namespace corvane {

// How the cells of a file kind stand on its lines.
enum class CsvCells {
    // The CSV codec: a cell is enclosed in the text delimiter where it must be, so it may hold
    // delimiters and line ends; rows are what the codec reads.
    Quoted,
    // Written as they are, joined by the field delimiter. A line is split at "\n", trimmed and
    // split at every field delimiter; a line that is blank once trimmed is no row.
    Plain,
    // One cell per line, written as it is; read as the trimmed line, a blank line is no row.
    WholeLine,
};

// Where the format's line end goes: between rows (none after the last) or after every row.
enum class CsvLineEnds { Between, AfterEvery };

// What an import asks of the first row, the header.
enum class CsvHeaderTest {
    // Any first row is the header.
    None,
    // At least as many cells as the header, and the first ones, each without U+FEFF and
    // trimmed, equal to the header's cells in order; further cells are ignored.
    LeadingCells,
    // The first row's text, trimmed and lower-cased, holds every header cell somewhere.
    ContainsAll,
    // Exactly the header's cells, each without U+FEFF and trimmed, in order.
    Exact,
    // Some cell of the first row, without U+FEFF and trimmed, is one of the header's cells,
    // and no cell holds an LF (with rowEndsAtCrLfOnly: a file of bare LF line ends, read as
    // one row).
    SomeCell,
    // The header is the first row for which `isHeader` holds; the rows above it are neither
    // header nor data.
    Search,
};

// Everything of a CSV file kind but its records. Every file is UTF-8 and starts with the
// byte-order mark; `bomOnRead` says whether a reader keeps one as U+FEFF in the first cell.
struct CsvFileForm {
    QStringList header;
    csv::Format format;
    CsvCells cells = CsvCells::Quoted;
    CsvLineEnds lineEnds = CsvLineEnds::Between;
    csv::Bom bomOnRead = csv::Bom::Strip;
    CsvHeaderTest headerTest = CsvHeaderTest::None;
    // The test of a header row for CsvHeaderTest::Search.
    std::function<bool(const QStringList& cells)> isHeader = {};
    // Quoted cells only: a row of one blank cell is no row and takes no position, as if the
    // file did not hold it. (Plain and whole-line rows always skip a blank line, which keeps
    // its position.)
    bool dropBlankRows = false;
    // The refusal of a file without any character; none: such a file is read like any other.
    std::optional<QString> emptyRefusal = {};
    // The refusal of a file with no room for a data row (fewer than two rows, blank lines
    // dropped), given before the header test; none: such a file gives no record.
    std::optional<QString> noRowsRefusal = {};
    // The refusal of a header that fails the test.
    QString headerRefusal = {};
};

// The largest CSV file an import reads. An import holds the file's bytes, its text and the
// records made from it at once; a record costs many times its row in the file, so a larger
// file is refused by its size before it is read (readImportFile).
qint64 maxCsvImportBytes();

// One data row of a read file and its position there (the header's is 0).
struct CsvFileRow {
    qsizetype position = 0;
    QStringList cells;
};

struct CsvFileRows {
    std::optional<QString> refusal; // set: nothing was read
    QStringList header;             // the header row's cells as read
    QList<CsvFileRow> rows;
};

// A row's refusal of the whole file: importCsvFile gives it as the import's refusal.
class CsvRefusal : public Error {
public:
    using Error::Error;
};

// The file's bytes: the byte-order mark, then the rows (the header first) in the form's
// cells and line ends.
QByteArray writeCsvRows(const CsvFileForm& form, const csv::Rows& rows);

// The same bytes written a row at a time, so that an export holds no list of its rows:
// cells of a row, endRow(), and bytes() once every row is written.
class CsvFileWriter {
public:
    explicit CsvFileWriter(const CsvFileForm& form);
    void cell(QStringView text) { _writer.cell(text); }
    void cell(QLatin1StringView text) { _writer.cell(text); }
    void utf8Cell(QByteArrayView utf8) { _writer.utf8Cell(utf8); }
    bool tryUtf8Cell(QByteArrayView utf8) { return _writer.tryUtf8Cell(utf8); }
    void endRow() { _writer.endRow(); }
    void row(const QStringList& cells);
    QByteArray bytes() { return _writer.finish(_lineEndAfterLast); }

private:
    friend QByteArray writeCsvInParts(
        const CsvFileForm& form, std::size_t count, std::size_t parts,
        const std::function<void(CsvFileWriter& file, std::size_t first, std::size_t last)>& writeRows);
    // The writer of a part after the first: no byte-order mark, its rows after others.
    struct LaterPart {};
    CsvFileWriter(const CsvFileForm& form, LaterPart);

    csv::Utf8Writer _writer;
    bool _lineEndAfterLast;
};

// The same bytes as one writer gives, the data rows [0, count) written in `parts` even parts
// side by side (runEach): writeRows(file, first, last) writes rows first to last - 1 into a
// writer of their part's own, the header written before the first part's rows.
QByteArray writeCsvInParts(
    const CsvFileForm& form, std::size_t count, std::size_t parts,
    const std::function<void(CsvFileWriter& file, std::size_t first, std::size_t last)>& writeRows);
// The data rows of a file, or the form's refusal. Invalid UTF-8 raises FormatError.
CsvFileRows readCsvRows(const CsvFileForm& form, const QByteArray& bytes);

// The same, with each data row handed to `sink` as soon as it is read, so that a large file's
// rows are never all held at once. `check`, when set, sees the header row once it has passed
// the form's test and before any data row, and may refuse the file. Gives the form's or the
// check's refusal (no row handed over then), or none.
using CsvHeaderCheck = std::function<std::optional<QString>(const QStringList& header)>;
using CsvRowSink = std::function<void(CsvFileRow&& row)>;
std::optional<QString> readCsvRows(const CsvFileForm& form, const QByteArray& bytes,
                                   const CsvHeaderCheck& check, const CsvRowSink& sink);

// The data rows of a quoted file as readCsvRows reads them (the same rows and refusals),
// read in parts side by side: the first data row on its own (slot 0), then the text after
// it cut at row ends into up to `parts` parts (slots 1 on), each read on the background
// pool. Where a row runs over a cut (a quoted line end), the rest from that row's end is
// read again in one more slot.
class CsvPartedReader {
public:
    // The file's text is read, its header found and tested and the cuts placed.
    CsvPartedReader(const CsvFileForm& form, const QByteArray& bytes, std::size_t parts);
    // The form's refusal of the file; then read() hands over no row.
    const std::optional<QString>& refusal() const { return _refusal; }
    // The header row's cells as read.
    const QStringList& header() const { return _header; }
    // The position of the first data row (readCsvRows' position).
    qsizetype firstPosition() const { return _firstPosition; }
    // How many slots read() may hand rows to (0 up to one less).
    std::size_t slotCount() const;
    // About how many rows a slot holds: its line ends.
    qsizetype lineCount(std::size_t slot) const;
    // take(slot, cells) for each data row, in file order within a slot, on the slot's
    // thread; false stops that slot. Gives the slots whose rows, in this order, are the
    // file's rows: the list ends at a stopped slot, whose later rows nobody knows.
    using Take = std::function<bool(std::size_t slot, QStringList&& cells)>;
    std::vector<std::size_t> read(const Take& take);

private:
    const CsvFileForm& _form;
    QString _text;
    std::optional<QString> _refusal;
    QStringList _header;
    qsizetype _firstPosition = 0;
    QStringList _first;
    bool _hasFirst = false;
    std::vector<qsizetype> _starts; // each part's start, then the text's end
    qsizetype _restFrom = 0;        // where the rest read again begins
};

// The records the slots of a parted read made (each slot's list as its `records`), joined
// onto `into` in the order read() gave. The list is made at its size, and each slot's records
// are moved over and freed on a thread of its own: one after another, they took a good part
// of a large import.
template <typename Record, typename Slot>
void joinSlotRecords(QList<Record>& into, std::vector<Slot>& taken, const std::vector<std::size_t>& order)
{
    std::vector<qsizetype> at{into.size()};
    for (const std::size_t s : order)
        at.push_back(at.back() + taken[s].records.size());
    into.resize(at.back());
    Record* out = into.data();
    runEach(order.size(), [&](std::size_t n) {
        QList<Record>& records = taken[order[n]].records;
        std::move(records.begin(), records.end(), out + at[n]);
        records = QList<Record>();
    });
}

// How many parts importCsvFile reads a file of that many bytes in, for a kind whose rows
// are read apart: one for a small file.
std::size_t csvImportParts(qsizetype bytes);

// A file kind: its form and how a record becomes a row and back.
template <typename Record> struct CsvFileKind {
    CsvFileForm form;
    // One record's cells, in header order.
    std::function<QStringList(const Record&)> toRow;
    // In place of toRow: the export writes a record's cells straight into the file, for
    // kinds exported in bulk (no list of cells for each row).
    std::function<void(CsvFileWriter& file, const Record&)> writeRow = {};
    // The record of a data row, or none to skip the row. A row that cannot be read raises
    // FormatError, which fails the whole import, or CsvRefusal, which refuses the file.
    std::function<std::optional<Record>(const QStringList& cells, qsizetype position)> fromRow;
    // Whether fromRow depends on nothing but its cells (and what the kind was made with),
    // uses the position only in what it raises, and may run on several threads at once: a
    // large quoted file's rows then become records in parts side by side.
    bool rowsApart = false;
};

template <typename Record> struct CsvImport {
    std::optional<QString> refusal; // set: nothing was read
    QList<Record> records;          // one per row that was not skipped, in file order
};

// The file of the records, in their order; `records` holds records or pointers to them.
template <typename Record, typename Records>
QByteArray exportCsvFile(const CsvFileKind<Record>& kind, const Records& records)
{
    CsvFileWriter file(kind.form);
    file.row(kind.form.header);
    for (const auto& entry : records) {
        const Record* record = nullptr;
        if constexpr (std::is_pointer_v<std::decay_t<decltype(entry)>>)
            record = entry;
        else
            record = &entry;
        if (kind.writeRow) {
            kind.writeRow(file, *record);
            file.endRow();
        } else {
            file.row(kind.toRow(*record));
        }
    }
    return file.bytes();
}

// The records of a quoted file as importCsvFile makes them, with each part's rows made into
// records on a thread of its own (CsvPartedReader) while it is read. For a kind whose rows
// are read apart: the position a row's record is made with is known only once the parts
// before it are read, so a row is first tried with its number within its part, and the
// first row that fails in file order is tried again with its position, to fail as it does
// read in one pass (a CsvRefusal refuses the file, anything else is raised).
template <typename Record>
CsvImport<Record> importCsvFileInParts(const CsvFileKind<Record>& kind, const QByteArray& bytes,
                                       std::size_t parts)
{
    CsvImport<Record> outcome;
    CsvPartedReader reader(kind.form, bytes, parts);
    if (reader.refusal()) {
        outcome.refusal = reader.refusal();
        return outcome;
    }
    struct Slot {
        QList<Record> records;
        qsizetype rows = 0;
        std::exception_ptr failure;
        QStringList failedCells;
        qsizetype failedAt = 0;
    };
    std::vector<Slot> taken(reader.slotCount());
    const std::vector<std::size_t> order = reader.read([&](std::size_t s, QStringList&& cells) {
        Slot& slot = taken[s];
        if (slot.rows == 0)
            slot.records.reserve(reader.lineCount(s)); // made once at about its size
        const qsizetype at = slot.rows++;
        try {
            if (std::optional<Record> record = kind.fromRow(cells, s == 0 ? reader.firstPosition() : at))
                slot.records.append(std::move(*record));
            return true;
        } catch (...) {
            slot.failure = std::current_exception();
            slot.failedCells = std::move(cells);
            slot.failedAt = at;
            return false;
        }
    });
    qsizetype position = reader.firstPosition();
    for (const std::size_t s : order) {
        const Slot& slot = taken[s];
        if (slot.failure) {
            try {
                kind.fromRow(slot.failedCells, position + slot.failedAt);
            } catch (const CsvRefusal& refusal) {
                outcome.refusal = refusal.message();
                return outcome;
            }
            std::rethrow_exception(slot.failure); // failed only where it did not know its place
        }
        position += slot.rows;
    }
    joinSlotRecords(outcome.records, taken, order);
    return outcome;
}

// The records of a file, or the form's or a row's refusal.
template <typename Record>
CsvImport<Record> importCsvFile(const CsvFileKind<Record>& kind, const QByteArray& bytes)
{
    if (kind.rowsApart && kind.form.cells == CsvCells::Quoted) {
        if (const std::size_t parts = csvImportParts(bytes.size()); parts > 1)
            return importCsvFileInParts(kind, bytes, parts);
    }
    CsvImport<Record> outcome;
    // The list is made once at about its size (a row a line): growing it would move every
    // record read so far again.
    outcome.records.reserve(qsizetype(std::count(bytes.begin(), bytes.end(), '\n')));
    const SteadyZone steadyZone; // the dates of every row
    // Rows become records as they are read: the file's rows are never all held beside them.
    const auto take = [&kind, &outcome](CsvFileRow&& row) {
        if (std::optional<Record> record = kind.fromRow(row.cells, row.position))
            outcome.records.append(std::move(*record));
    };
    try {
        outcome.refusal = readCsvRows(kind.form, bytes, {}, take);
    } catch (const CsvRefusal& refusal) {
        outcome.refusal = refusal.message();
    }
    if (outcome.refusal)
        outcome.records.clear();
    return outcome;
}

} // namespace corvane
