#pragma once

#include <QLockFile>
#include <QString>

#include <memory>

// One running program per data folder: a lock file in the folder, held while the program
// runs. The lock of a program that died without removing it is taken over.
class DataFolderLock {
public:
    // Takes the lock of `folder`; raises corvane::Error with the program's message when
    // another running program holds it.
    static std::unique_ptr<DataFolderLock> acquire(const QString& folder);

    DataFolderLock(const DataFolderLock&) = delete;
    DataFolderLock& operator=(const DataFolderLock&) = delete;

private:
    explicit DataFolderLock(const QString& path);

    QLockFile _file;
};
