/*
 * Takes an exported CSV file apart into cells and builds the bytes again from those cells with a
 * plain loop. Both directions must be given the same form, since it decides how cells are split,
 * enclosed and ended.
 */
#include "csv_peer.h"

#include "core/csv.h"
#include "core/file_io.h"

#include <algorithm>

namespace corvane::bench {

QList<QStringList> cellsOfCsv(const QByteArray& bytes, const CsvFileForm& form)
{
    const QString text = csv::decodeUtf8(bytes, csv::Bom::Strip);
    if (form.cells == CsvCells::Quoted)
        return csv::read(text, form.format);
    QList<QStringList> rows;
    // Empty lines are dropped, so the line end after the last row adds no row: "a,b\nc,d\n" gives
    // two.
    for (const QString& line : text.split(u'\n', Qt::SkipEmptyParts))
        rows.append(form.cells == CsvCells::WholeLine ? QStringList{line}
                                                      : line.split(form.format.fieldDelimiter));
    return rows;
}

QByteArray bareCsvBytes(const QList<QStringList>& rows, const CsvFileForm& form)
{
    const csv::Format& format = form.format;
    const QChar quote = format.textDelimiter;
    const QString doubled(2, quote);
    // Only the quoted form encloses cells; the others write them as they are.
    const auto mustEnclose = [&](const QString& cell) {
        return form.cells == CsvCells::Quoted && std::any_of(cell.begin(), cell.end(), [&](QChar c) {
                   return c == format.fieldDelimiter || c == quote || c == u'\r' || c == u'\n';
               });
    };
    QString text;
    for (qsizetype r = 0; r < rows.size(); ++r) {
        // Between puts a line end ahead of each row but the first, so none follows the last.
        if (r > 0 && form.lineEnds == CsvLineEnds::Between)
            text += format.lineEnd;
        for (qsizetype c = 0; c < rows[r].size(); ++c) {
            if (c > 0)
                text += format.fieldDelimiter;
            const QString& cell = rows[r][c];
            // Quotes inside are doubled: a"b becomes "a""b".
            if (mustEnclose(cell))
                text += quote + QString(cell).replace(quote, doubled) + quote;
            else
                text += cell;
        }
        if (form.lineEnds == CsvLineEnds::AfterEvery)
            text += format.lineEnd;
    }
    return csv::utf8Bom() + text.toUtf8();
}

void bareCsvWrite(const QString& path, const QList<QStringList>& rows, const CsvFileForm& form)
{
    writeWholeFile(path, bareCsvBytes(rows, form));
}

} // namespace corvane::bench
