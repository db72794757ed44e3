#include "core/file_io.h"

#include "core/errors.h"

#include <QFile>
#include <QSaveFile>

#include <cerrno>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#else
#include <io.h>
#endif

namespace corvane {

namespace {

QByteArray readOpenFile(QFile& file, const QString& path)
{
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw IoError(QStringLiteral("无法读取文件 %1：%2").arg(path, file.errorString()));
    return bytes;
}

void openForReading(QFile& file, const QString& path)
{
    if (!file.open(QIODevice::ReadOnly))
        throw IoError(QStringLiteral("无法读取文件 %1：%2").arg(path, file.errorString()));
}

QString megabytes(qint64 bytes)
{
    return QString::number(double(bytes) / (1024.0 * 1024.0), 'f', 1);
}

} // namespace

QByteArray readWholeFile(const QString& path)
{
    QFile file(path);
    openForReading(file, path);
    return readOpenFile(file, path);
}

QByteArray readImportFile(const QString& path, qint64 maxBytes)
{
    QFile file(path);
    openForReading(file, path);
    if (file.size() > maxBytes) {
        throw IoError(QStringLiteral("文件过大（%1 MB，最大 %2 MB），无法导入")
                          .arg(megabytes(file.size()), megabytes(maxBytes)));
    }
    return readOpenFile(file, path);
}

void writeWholeFile(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw IoError(QStringLiteral("无法写入文件 %1：%2").arg(path, file.errorString()));
    if (file.write(bytes) != bytes.size() || !file.commit())
        throw IoError(QStringLiteral("无法写入文件 %1：%2").arg(path, file.errorString()));
}

void restrictNewFileModes()
{
#ifdef Q_OS_UNIX
    ::umask(077);
#endif
}

qint64 systemWrite(int descriptor, const char* data, qint64 size)
{
#ifdef Q_OS_UNIX
    return qint64(::write(descriptor, data, std::size_t(size)));
#else
    return qint64(::_write(descriptor, data, unsigned(qMin<qint64>(size, 1 << 30))));
#endif
}

QString writeAll(QFileDevice& file, const QByteArray& bytes, const WriteStep& step)
{
    const int descriptor = file.handle();
    const char* data = bytes.constData();
    qint64 left = bytes.size();
    while (left > 0) {
        errno = 0;
        const qint64 written = step(descriptor, data, left);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return qt_error_string(written < 0 && errno != 0 ? errno : EIO);
        data += written;
        left -= written;
    }
    return QString();
}

} // namespace corvane
