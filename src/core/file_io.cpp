/*
 * Reads and writes whole files and turns failures into IoError or a returned text. Writes go
 * through QSaveFile, so a target changes only once all its bytes are written. On Unix the user's
 * own file mask is remembered in userMask, so that exported files and folders can still get the
 * user's usual modes after restrictNewFileModes() has tightened the mask of the process.
 */
#include "core/file_io.h"

#include "core/errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <atomic>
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
    // readAll() reports no failure itself: an empty or short result looks like a small file, so
    // the error state is asked afterwards.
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

#ifdef Q_OS_UNIX
// The mask the process was given, read while no other thread can create a file between the
// two calls.
mode_t givenMask()
{
    // umask() can only be read by setting it, hence the second call that puts the old one back.
    const mode_t mask = ::umask(077);
    ::umask(mask);
    return mask;
}
std::atomic<mode_t> userMask{givenMask()};
std::atomic<bool> restricted{false};
#endif

int lessUserMask(int mode)
{
#ifdef Q_OS_UNIX
    // Clears the bits the user's mask forbids: 0666 under a mask of 022 gives 0644.
    return int(mode_t(mode) & ~userMask.load());
#else
    return mode;
#endif
}

// `userMode`: a new file gets userFileMode(); otherwise the process's own mask decides.
void saveWholeFile(const QString& path, const QByteArray& bytes, bool userMode)
{
    QSaveFile file(path);
    // Asked before the commit, after which the path exists in either case; only a new file gets
    // its mode set here.
    const bool replacing = QFileInfo::exists(path);
    if (!file.open(QIODevice::WriteOnly))
        throw IoError(QStringLiteral("无法写入文件 %1：%2").arg(path, file.errorString()));
#ifdef Q_OS_UNIX
    // On the copy before it takes the name, so nobody ever sees the file with another mode.
    if (userMode && !replacing && ::fchmod(file.handle(), mode_t(userFileMode())) != 0)
        throw IoError(QStringLiteral("无法写入文件 %1：%2").arg(path, qt_error_string(errno)));
#else
    Q_UNUSED(userMode);
    Q_UNUSED(replacing);
#endif
    // commit() renames the finished copy over the target; on a failure before that, the old file
    // stays as it was.
    if (file.write(bytes) != bytes.size() || !file.commit())
        throw IoError(QStringLiteral("无法写入文件 %1：%2").arg(path, file.errorString()));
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
    // Checked before reading, so an oversized file is never loaded; one of exactly maxBytes
    // passes.
    if (file.size() > maxBytes) {
        throw IoError(QStringLiteral("文件过大（%1 MB，最大 %2 MB），无法导入")
                          .arg(megabytes(file.size()), megabytes(maxBytes)));
    }
    return readOpenFile(file, path);
}

void writeWholeFile(const QString& path, const QByteArray& bytes)
{
    saveWholeFile(path, bytes, false);
}

void writeExportFile(const QString& path, const QByteArray& bytes)
{
    saveWholeFile(path, bytes, true);
}

bool makeExportFolders(const QString& folder)
{
    QStringList missing;
    // Collected before mkpath(), while the missing folders can still be told from those already
    // there. For /a/b/c with only /a present the list is /a/b, /a/b/c. The walk also stops at a
    // root, which is its own parent.
    for (QString at = QDir::cleanPath(QFileInfo(folder).absoluteFilePath()); !QFileInfo::exists(at);) {
        missing.prepend(at);
        const QString parent = QFileInfo(at).absolutePath();
        if (parent == at)
            break;
        at = parent;
    }
    if (!QDir().mkpath(folder))
        return false;
#ifdef Q_OS_UNIX
    for (const QString& made : missing) {
        // mkpath() creates folders under the process's mask, so the mode is set explicitly, and
        // only on the folders made here.
        if (::chmod(QFile::encodeName(made).constData(), mode_t(userFolderMode())) != 0)
            return false;
    }
#endif
    return true;
}

void restrictNewFileModes()
{
#ifdef Q_OS_UNIX
    const mode_t previous = ::umask(077);
    // A second call would find the program's own mask.
    if (!restricted.exchange(true))
        userMask = previous;
#endif
}

int userFileMode()
{
    return lessUserMask(0666);
}

int userFolderMode()
{
    return lessUserMask(0777);
}

qint64 systemWrite(int descriptor, const char* data, qint64 size)
{
#ifdef Q_OS_UNIX
    return qint64(::write(descriptor, data, std::size_t(size)));
#else
    // _write() takes an unsigned count, so one call is capped at 1 GiB; writeAll() loops for the
    // rest.
    return qint64(::_write(descriptor, data, unsigned(qMin<qint64>(size, 1 << 30))));
#endif
}

QString writeAll(QFileDevice& file, const QByteArray& bytes, const WriteStep& step)
{
    const int descriptor = file.handle();
    const char* data = bytes.constData();
    qint64 left = bytes.size();
    while (left > 0) {
        // Cleared so that a step failing without setting errno is reported as EIO, not as some
        // earlier error.
        errno = 0;
        const qint64 written = step(descriptor, data, left);
        if (written < 0 && errno == EINTR)
            continue;
        // Zero bytes written counts as a failure too, as the loop might otherwise never end.
        if (written <= 0)
            return qt_error_string(written < 0 && errno != 0 ? errno : EIO);
        // A short write is no error: after 4 of 10 bytes the next step gets the remaining 6.
        data += written;
        left -= written;
    }
    // An empty text means that everything was written.
    return QString();
}

} // namespace corvane
