#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace corvane::test {

// One sheet of a workbook as a reader sees it. Each row lists its cells from the first
// column up to its last cell; a missing cell reads "", and a line without cells is an
// empty list. Cells read as texts:
//   a text cell        its text, as stored
//   a number cell      "#" and the number as Python prints it ("#2", "#1.5", "#-0.5")
//   a formula          "formula:" and the formula
//   a boolean          "bool:True" or "bool:False"
// The layout as the file sets it: each column's width as stored (0 where the column has the
// default width), and the top-left cell of the part that scrolls below and beside the frozen
// lines ("A3": two lines frozen; "" when none are).
struct WorkbookSheet {
    QString name;
    QList<QStringList> rows;
    QList<double> widths;
    QString frozen;
};

// Every sheet of the xlsx file in workbook order, read independently of the program by
// /usr/bin/python3 with openpyxl. Fails the calling test (QFAIL-style, through a thrown
// std::runtime_error) when the file cannot be read.
QList<WorkbookSheet> readWorkbook(const QString& path);

} // namespace corvane::test
