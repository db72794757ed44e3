#pragma once

#include "core/safe_save.h"

#include <QString>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace corvane::test {

// A safe save's system calls with a fault of a nearly full disk or a failing device: the
// writes take `room` bytes in all (then fail with ENOSPC, or write nothing when `stall`),
// the sync or the rename fail with their error. The default faults nothing.
class FaultyWriter : public FileWriter {
public:
    qint64 room = -1; // bytes the writes take before they fail; -1: no limit
    bool stall = false;
    int syncError = 0;
    int renameError = 0;

    qint64 write(int fd, const char* data, qint64 size) override
    {
        if (room < 0)
            return FileWriter::write(fd, data, size);
        if (room == 0) {
            if (stall)
                return 0;
            errno = ENOSPC;
            return -1;
        }
        const qint64 written = FileWriter::write(fd, data, std::min(size, room));
        if (written > 0)
            room -= written;
        return written;
    }

    int sync(int fd) override
    {
        if (syncError == 0)
            return FileWriter::sync(fd);
        errno = syncError;
        return -1;
    }

    int rename(const QByteArray& from, const QByteArray& to) override
    {
        if (renameError == 0)
            return FileWriter::rename(from, to);
        errno = renameError;
        return -1;
    }
};

// The system's text for an error number, as a failed save reports it.
inline QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace corvane::test
