#pragma once

#include "exchange/csv_file.h"

#include <QDateTime>
#include <QString>

namespace system_management {

// The file of one reference list: the byte-order mark, the list's title on the first line,
// then one entry per line as stored, "\n" after every line, no quoting. A reader skips the
// first line, takes every other line trimmed (a CR too) and drops the blank ones.
corvane::CsvFileKind<QString> optionListFile(const QString& title);

// "<title>_yyyyMMdd_HHmmss.csv" at the local time.
QString optionListFileName(const QString& title, const QDateTime& localTime);

} // namespace system_management
