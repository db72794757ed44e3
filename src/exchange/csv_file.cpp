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

bool headerPasses(const CsvFileForm& form, const QStringList& cells, const QString& text)
{
    switch (form.headerTest) {
    case CsvHeaderTest::None:
        return true;
    case CsvHeaderTest::LeadingCells:
        if (cells.size() < form.header.size())
            return false;
        for (qsizetype i = 0; i < form.header.size(); ++i) {
            if (headerCell(cells.at(i)) != form.header.at(i))
                return false;
        }
        return true;
    case CsvHeaderTest::ContainsAll: {
        const QString line = trimText(text).toLower();
        for (const QString& cell : form.header) {
            if (!line.contains(cell))
                return false;
        }
        return true;
    }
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
        const QStringList header = rows.value(0);
        if (!headerPasses(form, header, header.join(form.format.fieldDelimiter)))
            return {form.headerRefusal, {}, {}};
        read.header = header;
        read.rows.reserve(rows.size());
        for (qsizetype r = 1; r < rows.size(); ++r)
            read.rows.append({r, std::move(rows[r])});
        return read;
    }

    const QStringList lines = text.split(QLatin1Char('\n'));
    const QString header = lines.value(0);
    QStringList headerCells = plainCells(form, trimText(header));
    if (!headerPasses(form, headerCells, header))
        return {form.headerRefusal, {}, {}};
    read.header = std::move(headerCells);
    for (qsizetype l = 1; l < lines.size(); ++l) {
        const QString line = trimText(lines.at(l));
        if (!line.isEmpty())
            read.rows.append({l, plainCells(form, line)});
    }
    return read;
}

} // namespace corvane
