#pragma once

// The data-settings file: ten kinds side by side, one column each, item k of every kind in
// row k + 1. UTF-8 with the byte-order mark, "," between cells, CR LF between rows and none
// after the last. Its reader ends rows at CR LF only, so a bare LF stays in its cell.

#include "core/json.h"
#include "core/moment.h"
#include "exchange/csv_file.h"
#include "models/data_settings.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace system_management {

using ::DataSettings;

const QStringList& dataSettingsCsvHeader();

inline const QString kDataSettingsCsvEmptyMessage = QStringLiteral("CSV文件为空");
inline const QString kDataSettingsCsvFormatMessage =
    QStringLiteral("导入失败文件格式不正确请确保是导出的数据设置CSV文件");

// The file's form: a reader refuses an empty file (kDataSettingsCsvEmptyMessage) and a header
// naming no kind or holding an LF (kDataSettingsCsvFormatMessage), and keeps the byte-order
// mark, which the header test removes from its cells.
const corvane::CsvFileForm& dataSettingsCsvForm();

// "数据设置_" + yyyyMMdd_HHmmss of the local time + ".csv".
QString dataSettingsCsvFileName(const QDateTime& localTime);

// The export replaces "|" in overtime reasons and parental remarks by "／" and writes the
// active flag as 是/否; the backup keeps the reason's "|" and writes the flag as 1/0.
enum class DataSettingsForm { Export, Backup };
QByteArray dataSettingsCsv(const DataSettings& settings, DataSettingsForm form);

struct DataSettingsCsvOutcome {
    std::optional<QString> refusal; // the whole message; nothing may be written
    DataSettings settings;          // what the file gives, each kind empty when it gives none
};

// Reads a whole file. Refused: no row; a header naming no kind or holding an LF (a file
// with bare LF line ends); a holiday date that the leave-day count cannot read. Records get
// the id nowMs() + "_" + the row's position (header 0). Invalid UTF-8 raises FormatError.
DataSettingsCsvOutcome readDataSettingsCsv(const QByteArray& bytes, const std::function<qint64()>& nowMs,
                                           QDate today);

// "数据设置导入成功（轮班/弹性:M，加(值)班:O，育儿假:P）".
QString dataSettingsImportedText(const DataSettings& settings);

} // namespace system_management
