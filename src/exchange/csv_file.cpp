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

QByteArray writeCsvRows(const CsvFileForm& form, const csv::Rows& rows)
{
    QString text;
    if (form.cells == CsvCells::Quoted) {
        text = csv::write(rows, form.format);
        if (form.lineEnds == CsvLineEnds::AfterEvery && !rows.isEmpty())
            text += form.format.lineEnd;
    } else {
        qsizetype length = 0;
        for (const QStringList& cells : rows) {
            length += form.format.lineEnd.size() + cells.size();
            for (const QString& cell : cells)
                length += cell.size();
        }
        text.reserve(length);
        for (qsizetype r = 0; r < rows.size(); ++r) {
            if (r > 0 && form.lineEnds == CsvLineEnds::Between)
                text += form.format.lineEnd;
            const QStringList& cells = rows.at(r);
            for (qsizetype c = 0; c < cells.size(); ++c) {
                if (c > 0)
                    text += form.format.fieldDelimiter;
                text += cells.at(c);
            }
            if (form.lineEnds == CsvLineEnds::AfterEvery)
                text += form.format.lineEnd;
        }
    }
    return csv::encodeUtf8WithBom(text);
}

CsvFileRows readCsvRows(const CsvFileForm& form, const QByteArray& bytes)
{
    const QString text = csv::decodeUtf8(bytes, form.bomOnRead);
    if (text.isEmpty() && form.emptyRefusal)
        return {form.emptyRefusal, {}, {}};

    CsvFileRows read;
    if (form.cells == CsvCells::Quoted) {
        csv::Rows rows = csv::read(text, form.format);
        if (form.dropBlankRows)
            rows.removeIf(
                [](const QStringList& row) { return row.size() == 1 && trimText(row.first()).isEmpty(); });
        if (form.noRowsRefusal && rows.size() < 2)
            return {form.noRowsRefusal, {}, {}};
        qsizetype headerAt = 0;
        if (form.headerTest == CsvHeaderTest::Search) {
            while (headerAt < rows.size() && !headerPasses(form, rows.at(headerAt), QString()))
                ++headerAt;
            if (headerAt == rows.size())
                return {form.headerRefusal, {}, {}};
        } else {
            const QStringList header = rows.value(0);
            if (!headerPasses(form, header, header.join(form.format.fieldDelimiter)))
                return {form.headerRefusal, {}, {}};
        }
        if (headerAt < rows.size())
            read.header = std::move(rows[headerAt]);
        read.rows.reserve(rows.size());
        for (qsizetype r = headerAt + 1; r < rows.size(); ++r)
            read.rows.append({r, std::move(rows[r])});
        return read;
    }

    const QStringList lines = text.split(QLatin1Char('\n'));
    for (qsizetype l = 1; l < lines.size(); ++l) {
        const QString line = trimText(lines.at(l));
        if (!line.isEmpty())
            read.rows.append({l, plainCells(form, line)});
    }
    if (form.noRowsRefusal && read.rows.isEmpty())
        return {form.noRowsRefusal, {}, {}};
    const QString header = lines.value(0);
    read.header = plainCells(form, trimText(header));
    if (!headerPasses(form, read.header, header))
        return {form.headerRefusal, {}, {}};
    return read;
}

} // namespace corvane
