#include "services/whole_data_file.h"

#include "core/csv.h"
#include "core/errors.h"

namespace whole_data {

QString wholeDataFileName(const QDateTime& localTime)
{
    return wholeDataPrefix + localTime.toString(QStringLiteral("yyyyMMdd_HHmmss")) + wholeDataExtension;
}

qint64 maxWholeDataBytes()
{
    // A restore peaks at about five times the file's size (2.0 GB for 390 MB), below six
    // times plus 200 MB at any size: the bound only keeps out what no workplace writes.
    return qint64(4) * 1024 * 1024 * 1024;
}

corvane::Json readWholeDataFile(const QByteArray& bytes)
{
    const QByteArray bom = corvane::csv::utf8Bom();
    // The parser checks the UTF-8 of every text it reads; outside texts only ASCII is JSON.
    // The text after the mark is read where it lies: a copy of a large file would double it.
    const QByteArray text = bytes.startsWith(bom) ? QByteArray::fromRawData(bytes.constData() + bom.size(),
                                                                            bytes.size() - bom.size())
                                                  : bytes;
    corvane::Json value = corvane::parseJson(text);
    if (value.is_string())
        value = corvane::parseJson(corvane::jsonString(value));
    if (!value.is_object())
        throw corvane::TypeError(QStringLiteral("文件内容不是JSON对象"));
    return value;
}

} // namespace whole_data
