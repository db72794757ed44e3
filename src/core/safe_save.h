#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

namespace corvane {

// The system calls of a safe save, in one object, so that a test can make one of them fail
// as a full disk does (a short write, ENOSPC). Each returns what the system call returns
// and leaves its reason in errno.
class FileWriter {
public:
    virtual ~FileWriter() = default;
    // Writes at most `size` bytes: the count written, or -1.
    virtual qint64 write(int fd, const char* data, qint64 size);
    virtual int sync(int fd);
    virtual int rename(const QByteArray& from, const QByteArray& to);

    // The plain system calls.
    static std::shared_ptr<FileWriter> system();
};

// A file's new content, whole, in a temporary file beside it and synced to disk, not yet in
// its place. commit() renames it over the file; a staged file never committed is removed.
// Every step is checked and raises IoError with the system's reason; until commit()
// succeeds the old file is unchanged. The new file is readable and writable by its owner
// only, or keeps the permissions of the file it replaces.
class StagedFile {
public:
    // `laterThanReplaced`: the new file's modification time is made later than the
    // replaced file's by at least a millisecond, so that a reader that tells versions
    // apart by size and time in milliseconds never takes the new one for the old.
    StagedFile(QString path, const QByteArray& bytes, std::shared_ptr<FileWriter> writer,
               bool laterThanReplaced = false);
    ~StagedFile();
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;

    void commit();

private:
    [[noreturn]] void fail(const QString& reason);

    QString _path;
    QByteArray _staged; // the temporary file's path, encoded
    int _fd = -1;
    std::shared_ptr<FileWriter> _writer;
    bool _committed = false;
};

} // namespace corvane
