#pragma once

// The whole-data JSON file: its name, its size bound and its reading. Its bytes are
// written by StorageService::backupDataUtf8() and restored by StorageService::restoreData.

#include "core/json.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace whole_data {

// "全部数据_" + yyyyMMdd_HHmmss of the local time + ".json"; also the automatic backup's name.
QString wholeDataFileName(const QDateTime& localTime);
inline const QString wholeDataPrefix = QStringLiteral("全部数据_");
inline const QString wholeDataExtension = QStringLiteral(".json");

// The object of a file: its text (a leading byte-order mark is dropped) decoded as JSON; a
// JSON string is decoded once more. Raises FormatError for bytes that are no JSON and
// TypeError("文件内容不是JSON对象") for anything but an object.
corvane::Json readWholeDataFile(const QByteArray& bytes);

// The largest whole-data file a restore reads: it holds the file's bytes and its decoded
// document at once, and a larger file is refused by its size before it is read.
qint64 maxWholeDataBytes();

} // namespace whole_data
