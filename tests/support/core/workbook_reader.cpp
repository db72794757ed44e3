/*
 * Reads a workbook by running an embedded Python script in a separate process and turning the JSON
 * it prints into WorkbookSheet values. The script does all the interpreting, such as the prefixes
 * that tell a number from a text; the C++ side only copies names, rows, widths and the frozen
 * cell. A failed run throws before any output is parsed.
 */
#include "core/workbook_reader.h"

#include "core/json.h"

#include <QProcess>

#include <stdexcept>

namespace corvane::test {

namespace {

// Prints {"sheets": [{"name": ..., "rows": [[cell texts]], "widths": [...], "frozen": ...}]}
// on standard output.
const char* const kScript = R"PY(
import json, sys
import openpyxl

# Opened as a stream: openpyxl refuses a path whose name lacks ".xlsx".
book = openpyxl.load_workbook(open(sys.argv[1], "rb"), data_only=False)
sheets = []
for sheet in book.worksheets:
    rows = []
    for row in sheet.iter_rows():
        cells = []
        for cell in row:
            value = cell.value
            if value is None:
                cells.append("")
            elif cell.data_type == "f":
                cells.append("formula:" + str(value))
            elif isinstance(value, bool):
                cells.append("bool:" + str(value))
            elif isinstance(value, (int, float)):
                cells.append("#" + repr(value))
            else:
                cells.append(str(value))
        while cells and cells[-1] == "":
            cells.pop()
        rows.append(cells)
    if rows == [[]]:
        rows = []
    widths = []
    for dimension in sheet.column_dimensions.values():
        for column in range(dimension.min, dimension.max + 1):
            widths += [0.0] * (column - len(widths))
            widths[column - 1] = float(dimension.width or 0)
    sheets.append({"name": sheet.title, "rows": rows, "widths": widths,
                   "frozen": sheet.freeze_panes or ""})
json.dump({"sheets": sheets}, sys.stdout, ensure_ascii=False)
)PY";

} // namespace

QList<WorkbookSheet> readWorkbook(const QString& path)
{
    QProcess python;
    // The arguments go to the interpreter without a shell, so spaces in the path need no quoting;
    // after -c the path arrives as sys.argv[1].
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"), QString::fromUtf8(kScript), path});
    // Waits up to 120000 ms, two minutes. A false result covers both an interpreter that did not
    // start and a timeout; a crash is tested before the exit code, which means nothing after one.
    if (!python.waitForFinished(120000) || python.exitStatus() != QProcess::NormalExit ||
        python.exitCode() != 0)
        throw std::runtime_error("openpyxl could not read " + path.toStdString() + ": " +
                                 python.readAllStandardError().toStdString());
    const Json document = parseJson(python.readAllStandardOutput());
    QList<WorkbookSheet> sheets;
    for (const Json& sheet : document.at("sheets")) {
        WorkbookSheet read;
        read.name = QString::fromStdString(sheet.at("name").get<std::string>());
        // Trailing empty cells are already gone: "a", nothing, 2, nothing arrives as "a", "",
        // "#2", so rows of one sheet can differ in length.
        for (const Json& row : sheet.at("rows")) {
            QStringList cells;
            for (const Json& cell : row)
                cells.append(QString::fromStdString(cell.get<std::string>()));
            read.rows.append(cells);
        }
        // The index is the column number less one: if only column B has a stored width of 12, the
        // list is 0, 12. Columns after the last stored one have no entry.
        for (const Json& width : sheet.at("widths"))
            read.widths.append(width.get<double>());
        read.frozen = QString::fromStdString(sheet.at("frozen").get<std::string>());
        sheets.append(read);
    }
    return sheets;
}

} // namespace corvane::test
