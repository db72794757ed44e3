/*
 * Saves bytes to a new time-stamped file in the backup folder. Creating the file claims its name;
 * then it is written and closed, and if either fails it is removed before the error is raised.
 */
#include "services/automatic_backup.h"

#include "core/errors.h"
#include "core/file_io.h"

#include <QDir>
#include <QFile>

namespace automatic_backup {

QString folder()
{
    return QDir(QDir::currentPath()).filePath(QStringLiteral("数据备份/清空数据自动备份"));
}

QString write(const QString& prefix, const QString& extension, const QByteArray& bytes,
              const QDateTime& localTime, const corvane::WriteStep& step)
{
    const QString path = folder();
    if (!QDir().mkpath(path))
        throw corvane::IoError(QStringLiteral("无法创建文件夹 ") + QDir::toNativeSeparators(path));
    const QDir dir(path);
    const QString stem = prefix + localTime.toString(QStringLiteral("yyyyMMdd_HHmmss"));
    // The first try has no suffix, the second ends in `_2`, as in `20240305_090702_2.json`.
    for (int n = 1;; ++n) {
        const QString suffix = n == 1 ? QString() : QLatin1Char('_') + QString::number(n);
        const QString name = dir.filePath(stem + suffix + extension);
        QFile file(name);
        // NewOnly refuses a name that exists, also one made between a check and the open.
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            // Only a taken name moves on to the next number. Another cause, such as a missing
            // permission, would fail for each name and loop endlessly.
            if (QFile::exists(name))
                continue;
            throw corvane::IoError(QStringLiteral("无法写入 ") + QDir::toNativeSeparators(name) +
                                   QStringLiteral(": ") + file.errorString());
        }
        QString reason = corvane::writeAll(file, bytes, step);
        file.close();
        // Closing flushes buffered bytes, so an error may show only now. An earlier reason from
        // writeAll is kept.
        if (reason.isEmpty() && file.error() != QFileDevice::NoError)
            reason = file.errorString();
        if (!reason.isEmpty()) {
            file.remove();
            throw corvane::IoError(QStringLiteral("无法写入 ") + QDir::toNativeSeparators(name) +
                                   QStringLiteral(": ") + reason);
        }
        return name;
    }
}

} // namespace automatic_backup
