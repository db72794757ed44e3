/*
 * Describes a one-column text file for a reference list, with the title as its header and each
 * entry as one whole line, and builds a timestamped name for it.
 */
#include "exchange/option_list_csv.h"

namespace system_management {

corvane::CsvFileKind<QString> optionListFile(const QString& title)
{
    corvane::CsvFileKind<QString> kind;
    kind.form.header = {title};
    kind.form.format.lineEnd = QStringLiteral("\n");
    kind.form.cells = corvane::CsvCells::WholeLine;
    kind.form.lineEnds = corvane::CsvLineEnds::AfterEvery;
    kind.writeRow = [](corvane::CsvFileWriter& file, const QString& entry) { file.cell(QStringView(entry)); };
    // value(0) gives an empty text for a row without cells, where at(0) would fail.
    kind.fromRow = [](const QStringList& cells, qsizetype) { return std::optional<QString>(cells.value(0)); };
    return kind;
}

QString optionListFileName(const QString& title, const QDateTime& localTime)
{
    return title + QLatin1Char('_') + localTime.toString(QStringLiteral("yyyyMMdd_HHmmss")) +
           QStringLiteral(".csv");
}

} // namespace system_management
