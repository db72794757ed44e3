#include "exchange/csv_file.h"

#include "core/background_pool.h"
#include "core/moment.h"
#include "core/parts.h"
#include "core/text.h"

#include <algorithm>
#include <vector>

namespace corvane {

namespace {

QString headerCell(const QString& text)
{
    QString cleaned = text;
    cleaned.remove(QChar(0xFEFF));
    return trimText(cleaned);
}

bool leadingCellsMatch(const QStringList& header, const QStringList& cells)
{
    if (cells.size() < header.size())
        return false;
    for (qsizetype i = 0; i < header.size(); ++i) {
        if (headerCell(cells.at(i)) != header.at(i))
            return false;
    }
    return true;
}

bool headerPasses(const CsvFileForm& form, const QStringList& cells, const QString& text)
{
    switch (form.headerTest) {
    case CsvHeaderTest::None:
        return true;
    case CsvHeaderTest::LeadingCells:
        return leadingCellsMatch(form.header, cells);
    case CsvHeaderTest::ContainsAll: {
        const QString line = trimText(text).toLower();
        for (const QString& cell : form.header) {
            if (!line.contains(cell))
                return false;
        }
        return true;
    }
    case CsvHeaderTest::Exact:
        return cells.size() == form.header.size() && leadingCellsMatch(form.header, cells);
    case CsvHeaderTest::SomeCell: {
        bool named = false;
        for (const QString& cell : cells) {
            if (cell.contains(u'\n'))
                return false;
            named = named || form.header.contains(headerCell(cell));
        }
        return named;
    }
    case CsvHeaderTest::Search:
        return form.isHeader && form.isHeader(cells);
    }
    return false;
}

QStringList plainCells(const CsvFileForm& form, const QString& trimmedLine)
{
    if (form.cells == CsvCells::WholeLine)
        return {trimmedLine};
    return trimmedLine.split(form.format.fieldDelimiter);
}

} // namespace

qint64 maxCsvImportBytes()
{
    // Measured: an overtime or parental-leave import peaks at about 25 MiB plus 19-21 times
    // the file's size (the records are JSON objects), which stays within six times the size
    // plus 200 MB up to about 12 MiB.
    return qint64(10) * 1024 * 1024;
}

CsvFileWriter::CsvFileWriter(const CsvFileForm& form)
    : _writer(form.format, csv::utf8Bom(), form.cells == CsvCells::Quoted)
    , _lineEndAfterLast(form.lineEnds == CsvLineEnds::AfterEvery)
{
}

CsvFileWriter::CsvFileWriter(const CsvFileForm& form, LaterPart)
    : _writer(form.format, {}, form.cells == CsvCells::Quoted)
    , _lineEndAfterLast(form.lineEnds == CsvLineEnds::AfterEvery)
{
    _writer.followRows();
}

QByteArray writeCsvInParts(
    const CsvFileForm& form, std::size_t count, std::size_t parts,
    const std::function<void(CsvFileWriter& file, std::size_t first, std::size_t last)>& writeRows)
{
    // Every part holds a row, so that the last part's writer ends the file.
    parts = std::clamp<std::size_t>(parts, 1, std::max<std::size_t>(count, 1));
    std::vector<QByteArray> written(parts);
    runEach(parts, [&](std::size_t part) {
        const std::size_t first = partStart(count, parts, part);
        const std::size_t last = partStart(count, parts, part + 1);
        if (part == 0) {
            CsvFileWriter file(form);
            file.row(form.header);
            writeRows(file, first, last);
            written[part] = parts == 1 ? file.bytes() : file._writer.finishPart();
        } else {
            CsvFileWriter file(form, CsvFileWriter::LaterPart{});
            writeRows(file, first, last);
            written[part] = part + 1 == parts ? file.bytes() : file._writer.finishPart();
        }
    });
    qsizetype total = 0;
    for (const QByteArray& part : written)
        total += part.size();
    QByteArray bytes = std::move(written[0]);
    bytes.reserve(total);
    for (std::size_t part = 1; part < parts; ++part) {
        bytes += written[part];
        written[part] = QByteArray();
    }
    return bytes;
}

void CsvFileWriter::row(const QStringList& cells)
{
    for (const QString& cell : cells)
        _writer.cell(cell);
    _writer.endRow();
}

QByteArray writeCsvRows(const CsvFileForm& form, const csv::Rows& rows)
{
    CsvFileWriter file(form);
    for (const QStringList& cells : rows)
        file.row(cells);
    return file.bytes();
}

namespace {

// Whether a quoted row is one the file holds: a row of one blank cell is dropped where the
// form says so.
bool keptRow(const CsvFileForm& form, const QStringList& row)
{
    return !form.dropBlankRows || row.size() != 1 || !trimText(row.first()).isEmpty();
}

bool nextKeptRow(const CsvFileForm& form, csv::RowReader& reader, QStringList& row)
{
    while (reader.next(row)) {
        if (keptRow(form, row))
            return true;
    }
    return false;
}

// A quoted file up to its first data row: the header found, tested and checked, and the
// reader just past the first data row (`first`, when `more`).
struct QuotedStart {
    std::optional<QString> refusal;
    QStringList header;
    qsizetype headerAt = 0;
    bool more = false;
    QStringList first;
};

QuotedStart readQuotedStart(const CsvFileForm& form, csv::RowReader& reader, const CsvHeaderCheck& check)
{
    QuotedStart start;
    // The header and the row after it are read before either is judged: a file without
    // room for a data row has its own refusal, given before the header test.
    QStringList& header = start.header;
    const bool hasHeader = nextKeptRow(form, reader, header);
    start.more = hasHeader && nextKeptRow(form, reader, start.first);
    if (form.noRowsRefusal && !start.more) {
        start.refusal = form.noRowsRefusal;
        return start;
    }
    if (form.headerTest == CsvHeaderTest::Search) {
        if (!hasHeader) {
            start.refusal = form.headerRefusal;
            return start;
        }
        while (!headerPasses(form, header, QString())) {
            if (!start.more) {
                start.refusal = form.headerRefusal;
                return start;
            }
            header = std::move(start.first);
            ++start.headerAt;
            start.more = nextKeptRow(form, reader, start.first);
        }
    } else if (!headerPasses(form, header, header.join(form.format.fieldDelimiter))) {
        start.refusal = form.headerRefusal;
        return start;
    }
    if (check)
        start.refusal = check(header);
    return start;
}

// Where the first row that begins at or after `at` begins: just after the next row end (LF,
// or CR LF where only that ends a row); the text's size where none follows.
qsizetype nextRowStart(QStringView text, qsizetype at, const csv::Format& format)
{
    for (qsizetype lf = text.indexOf(u'\n', at); lf >= 0; lf = text.indexOf(u'\n', lf + 1)) {
        if (!format.rowEndsAtCrLfOnly || (lf > 0 && text[lf - 1] == u'\r'))
            return lf + 1;
    }
    return text.size();
}

} // namespace

std::optional<QString> readCsvRows(const CsvFileForm& form, const QByteArray& bytes,
                                   const CsvHeaderCheck& check, const CsvRowSink& sink)
{
    const QString text = csv::decodeUtf8(bytes, form.bomOnRead);
    if (text.isEmpty() && form.emptyRefusal)
        return form.emptyRefusal;

    if (form.cells == CsvCells::Quoted) {
        csv::RowReader reader(text, form.format);
        QuotedStart start = readQuotedStart(form, reader, check);
        if (start.refusal)
            return start.refusal;
        QStringList next = std::move(start.first);
        bool more = start.more;
        for (qsizetype position = start.headerAt + 1; more; ++position) {
            sink({position, std::move(next)});
            more = nextKeptRow(form, reader, next);
        }
        return std::nullopt;
    }

    // Plain lines are taken one at a time from the text; no list of every line is made.
    const QStringView all(text);
    const auto lineAt = [&](qsizetype from, qsizetype* after) {
        qsizetype stop = all.indexOf(u'\n', from);
        if (stop < 0)
            stop = all.size();
        *after = stop + 1;
        return trimText(all.sliced(from, stop - from).toString());
    };
    qsizetype dataFrom = 0;
    const QString headerLine = [&] {
        const qsizetype stop = all.indexOf(u'\n');
        dataFrom = stop < 0 ? all.size() + 1 : stop + 1;
        return all.first(stop < 0 ? all.size() : stop).toString();
    }();
    if (form.noRowsRefusal) {
        bool anyRow = false;
        for (qsizetype at = dataFrom; !anyRow && at <= all.size();)
            anyRow = !lineAt(at, &at).isEmpty();
        if (!anyRow)
            return form.noRowsRefusal;
    }
    const QStringList header = plainCells(form, trimText(headerLine));
    if (!headerPasses(form, header, headerLine))
        return form.headerRefusal;
    if (check) {
        if (std::optional<QString> refusal = check(header))
            return refusal;
    }
    qsizetype position = 1;
    for (qsizetype at = dataFrom; at <= all.size(); ++position) {
        const QString line = lineAt(at, &at);
        if (!line.isEmpty())
            sink({position, plainCells(form, line)});
    }
    return std::nullopt;
}

CsvPartedReader::CsvPartedReader(const CsvFileForm& form, const QByteArray& bytes, std::size_t parts)
    : _form(form)
    , _text(csv::decodeUtf8(bytes, form.bomOnRead))
{
    if (_text.isEmpty() && form.emptyRefusal) {
        _refusal = form.emptyRefusal;
        return;
    }
    const QStringView all(_text);
    csv::RowReader reader(all, form.format);
    QuotedStart start = readQuotedStart(form, reader, {});
    if (start.refusal) {
        _refusal = std::move(start.refusal);
        return;
    }
    _header = std::move(start.header);
    _firstPosition = start.headerAt + 1;
    if (!start.more)
        return;
    _first = std::move(start.first);
    _hasFirst = true;
    // The rest cut into parts at row ends.
    const qsizetype from = reader.offset();
    _starts.push_back(from);
    for (std::size_t k = 1; k < parts; ++k) {
        const qsizetype cut = nextRowStart(
            all, std::max(_starts.back(), from + (all.size() - from) * qsizetype(k) / qsizetype(parts)),
            form.format);
        if (cut > _starts.back() && cut < all.size())
            _starts.push_back(cut);
    }
    _starts.push_back(all.size());
}

std::size_t CsvPartedReader::slotCount() const
{
    // The first row's, each part's, and one for a rest read again.
    return _starts.empty() ? 1 : _starts.size() + 1;
}

qsizetype CsvPartedReader::lineCount(std::size_t slot) const
{
    if (slot == 0 || _starts.empty())
        return 1;
    const QStringView all(_text);
    const qsizetype from = slot < _starts.size() ? _starts[slot - 1] : _restFrom;
    const qsizetype to = slot < _starts.size() ? _starts[slot] : all.size();
    return std::count(all.begin() + from, all.begin() + to, u'\n') + 1;
}

std::vector<std::size_t> CsvPartedReader::read(const Take& take)
{
    if (_refusal || !_hasFirst)
        return {};
    const SteadyZone steadyZone; // the rows' dates, made on this thread and each part's
    if (!take(0, std::move(_first)))
        return {0};
    const QStringView all(_text);
    const std::size_t count = _starts.size() - 1;
    std::vector<qsizetype> stops(count);
    std::vector<char> stopped(count, 0);
    runEach(count, [&](std::size_t k) {
        const SteadyZone partZone;
        csv::RowReader reader(all.sliced(_starts[k]), _form.format);
        QStringList row;
        while (_starts[k] + reader.offset() < _starts[k + 1] && reader.next(row)) {
            if (keptRow(_form, row) && !take(k + 1, std::move(row))) {
                stopped[k] = 1;
                break;
            }
        }
        stops[k] = _starts[k] + reader.offset();
    });
    // A part's rows are the file's rows where its start was a row's start: true of the first,
    // and of each next one where the part before stopped exactly there. A row that runs over
    // a cut (a quoted line end) makes the part before stop further on: from there the rest
    // is read again, in one part. After a part that was stopped nothing more is known.
    std::vector<std::size_t> order{0};
    for (std::size_t k = 0; k < count; ++k) {
        order.push_back(k + 1);
        if (stopped[k])
            break;
        if (stops[k] != _starts[k + 1]) {
            _restFrom = stops[k];
            csv::RowReader rest(all.sliced(stops[k]), _form.format);
            QStringList row;
            while (nextKeptRow(_form, rest, row) && take(count + 1, std::move(row))) {
            }
            order.push_back(count + 1);
            break;
        }
    }
    return order;
}

std::size_t csvImportParts(qsizetype bytes)
{
    // A part of at least 256 KiB: below that, starting the threads costs more than it saves.
    constexpr qsizetype kPartBytes = 256 * 1024;
    const auto threads = std::size_t(std::max(1, backgroundPool().maxThreadCount()));
    return std::clamp<std::size_t>(std::size_t(bytes / kPartBytes), 1, std::min<std::size_t>(threads, 8));
}

CsvFileRows readCsvRows(const CsvFileForm& form, const QByteArray& bytes)
{
    CsvFileRows read;
    const auto keepHeader = [&read](const QStringList& header) -> std::optional<QString> {
        read.header = header;
        return std::nullopt;
    };
    read.refusal =
        readCsvRows(form, bytes, keepHeader, [&read](CsvFileRow&& row) { read.rows.append(std::move(row)); });
    if (read.refusal) {
        read.header.clear();
        read.rows.clear();
    }
    return read;
}

} // namespace corvane
