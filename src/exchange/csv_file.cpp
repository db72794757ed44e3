#include "exchange/csv_file.h"

#include "core/text.h"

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

std::optional<QString> readCsvRows(const CsvFileForm& form, const QByteArray& bytes,
                                   const CsvHeaderCheck& check, const CsvRowSink& sink)
{
    const QString text = csv::decodeUtf8(bytes, form.bomOnRead);
    if (text.isEmpty() && form.emptyRefusal)
        return form.emptyRefusal;

    if (form.cells == CsvCells::Quoted) {
        csv::RowReader reader(text, form.format);
        const auto nextRow = [&](QStringList& row) {
            while (reader.next(row)) {
                if (!form.dropBlankRows || row.size() != 1 || !trimText(row.first()).isEmpty())
                    return true;
            }
            return false;
        };
        // The header and the row after it are read before either is judged: a file without
        // room for a data row has its own refusal, given before the header test.
        QStringList header;
        QStringList next;
        const bool hasHeader = nextRow(header);
        bool more = hasHeader && nextRow(next);
        if (form.noRowsRefusal && !more)
            return form.noRowsRefusal;
        qsizetype headerAt = 0;
        if (form.headerTest == CsvHeaderTest::Search) {
            if (!hasHeader)
                return form.headerRefusal;
            while (!headerPasses(form, header, QString())) {
                if (!more)
                    return form.headerRefusal;
                header = std::move(next);
                ++headerAt;
                more = nextRow(next);
            }
        } else if (!headerPasses(form, header, header.join(form.format.fieldDelimiter))) {
            return form.headerRefusal;
        }
        if (check) {
            if (std::optional<QString> refusal = check(header))
                return refusal;
        }
        for (qsizetype position = headerAt + 1; more; ++position) {
            sink({position, std::move(next)});
            more = nextRow(next);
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
