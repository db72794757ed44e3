/*
 * Takes an exclusive lock file in the data folder without waiting, and turns each way of failing
 * into its own exception.
 */
#include "services/data_folder_lock.h"

#include "core/errors.h"

#include <QDir>

DataFolderLock::DataFolderLock(const QString& path)
    : _file(path)
{
    // Held for the program's whole run, however long: never taken as stale while its
    // program lives.
    _file.setStaleLockTime(0);
}

std::unique_ptr<DataFolderLock> DataFolderLock::acquire(const QString& folder)
{
    std::unique_ptr<DataFolderLock> lock(
        new DataFolderLock(QDir(folder).filePath(QStringLiteral("corvane.lock"))));
    // A timeout of zero makes one attempt and returns at once.
    if (lock->_file.tryLock(0))
        return lock;
    // Only a lock held elsewhere gets this message; a missing permission or another file error
    // ends in the IoError.
    if (lock->_file.error() == QLockFile::LockFailedError)
        throw corvane::Error(QStringLiteral("程序已在运行，同一数据文件夹只能由一个程序使用：") +
                             QDir::toNativeSeparators(folder));
    throw corvane::IoError(QStringLiteral("无法创建锁文件: ") +
                           QDir::toNativeSeparators(QDir(folder).filePath(QStringLiteral("corvane.lock"))));
}
