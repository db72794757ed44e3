/*
 * Writes the bytes to a temporary file beside the target, so that the final rename stays in one
 * folder and swaps old content for new in one step. The constructor does all the writing, syncing
 * and closing; commit() only renames. Both report through fail(), which removes the temporary file
 * before it throws, and the destructor removes one that was never committed.
 */
#include "core/safe_save.h"

#include "core/errors.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace corvane {

namespace {

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

qint64 milliseconds(const timespec& time)
{
    return qint64(time.tv_sec) * 1000 + time.tv_nsec / 1000000;
}

} // namespace

qint64 FileWriter::write(int fd, const char* data, qint64 size)
{
    return qint64(::write(fd, data, size_t(size)));
}

int FileWriter::sync(int fd)
{
    return ::fsync(fd);
}

int FileWriter::rename(const QByteArray& from, const QByteArray& to)
{
    return ::rename(from.constData(), to.constData());
}

std::shared_ptr<FileWriter> FileWriter::system()
{
    static const auto plain = std::make_shared<FileWriter>();
    return plain;
}

StagedFile::StagedFile(QString path, const QByteArray& bytes, std::shared_ptr<FileWriter> writer,
                       bool laterThanReplaced)
    : _path(std::move(path))
    , _writer(writer ? std::move(writer) : FileWriter::system())
{
    const QByteArray target = QFile::encodeName(_path);
    QByteArray name = target + ".new-XXXXXX";
    // mkostemp creates the file for its owner only.
    _fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (_fd < 0)
        fail(systemReason(errno));
    // Set only once the file exists: fail() and the destructor take an empty name as nothing to
    // remove.
    _staged = name;

    struct stat replaced {};
    const bool replacing = ::stat(target.constData(), &replaced) == 0;
    if (replacing && ::fchmod(_fd, replaced.st_mode & 07777) != 0)
        fail(systemReason(errno));

    // A write may take fewer bytes than asked, so the loop goes on from `done`.
    qint64 done = 0;
    while (done < bytes.size()) {
        const qint64 written = _writer->write(_fd, bytes.constData() + done, bytes.size() - done);
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0)
            fail(systemReason(errno));
        // Zero bytes without an error would repeat forever, so it counts as a failure.
        if (written == 0)
            fail(QStringLiteral("只写入了 %1 字节，应为 %2 字节").arg(done).arg(bytes.size()));
        done += written;
    }

    if (laterThanReplaced && replacing) {
        timespec now{};
        ::clock_gettime(CLOCK_REALTIME, &now);
        // With the old file at 5000 ms and the clock behind at 4200, this gives 5001: 5 s and
        // 1000000 ns below. It comes after the writes, which would set the time anew.
        const qint64 at = std::max(milliseconds(now), milliseconds(replaced.st_mtim) + 1);
        const timespec times[2] = {{0, UTIME_OMIT}, {time_t(at / 1000), long(at % 1000) * 1000000}};
        if (::futimens(_fd, times) != 0)
            fail(systemReason(errno));
    }

    if (_writer->sync(_fd) != 0)
        fail(systemReason(errno));
    // Cleared before the close, so that fail() does not close the same descriptor again.
    const int fd = std::exchange(_fd, -1);
    if (::close(fd) != 0)
        fail(systemReason(errno));
}

StagedFile::~StagedFile()
{
    if (_fd >= 0)
        ::close(_fd);
    if (!_committed && !_staged.isEmpty())
        ::unlink(_staged.constData());
}

void StagedFile::commit()
{
    if (_writer->rename(_staged, QFile::encodeName(_path)) != 0)
        fail(systemReason(errno));
    _committed = true;
    // The new name on disk too. The file is in place already, so a failure here is no
    // failure of the save.
    const int folder = ::open(QFile::encodeName(QFileInfo(_path).absolutePath()).constData(),
                              O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
}

// The constructor needs this cleanup, as no destructor runs when it throws. Callers build `reason`
// first, before close and unlink can change errno.
void StagedFile::fail(const QString& reason)
{
    if (_fd >= 0)
        ::close(std::exchange(_fd, -1));
    if (!_staged.isEmpty())
        ::unlink(std::exchange(_staged, QByteArray()).constData());
    throw IoError(QStringLiteral("无法写入文件 %1：%2").arg(_path, reason));
}

} // namespace corvane
