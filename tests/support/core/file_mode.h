#pragma once

// File modes as the program has them, and as tests read them back.

#include "core/file_io.h"

#include <QFile>
#include <QString>

#include <sys/stat.h>

namespace corvane::test {

// The permission bits of the file or folder (0640 and the like), or -1 when there is none.
inline int fileMode(const QString& path)
{
    struct stat status {};
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? int(status.st_mode & 0777) : -1;
}

// As the program starts: under the user's own mask, which it keeps for exports, then its own.
inline void startWithUserMask(mode_t mask)
{
    ::umask(mask);
    corvane::restrictNewFileModes();
}

} // namespace corvane::test
