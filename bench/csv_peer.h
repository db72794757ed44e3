#pragma once

// The peer of a CSV export: the same file written the plain way, so that an export's ratio
// to it counts only what the export does beyond the file's own bytes and their safe save.

#include "exchange/csv_file.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace corvane::bench {

// The cells of an exported file as its reader gives them back, header rows included.
QList<QStringList> cellsOfCsv(const QByteArray& bytes, const CsvFileForm& form);

// The file's bytes made from its cells by one plain loop: each cell enclosed where it holds a
// delimiter or a line end (quoted forms), the form's line ends, one UTF-8 conversion after
// the byte-order mark.
QByteArray bareCsvBytes(const QList<QStringList>& rows, const CsvFileForm& form);

// bareCsvBytes written by the same safe save as an export's (every write checked, synced,
// renamed): the bare write of the same cells.
void bareCsvWrite(const QString& path, const QList<QStringList>& rows, const CsvFileForm& form);

} // namespace corvane::bench
