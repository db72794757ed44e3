#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

class QFileDevice;

namespace corvane {

// The whole file's bytes; raises IoError with the system's reason when it cannot be read.
QByteArray readWholeFile(const QString& path);

// The whole file's bytes for an import whose memory grows with the file: a file of more than
// `maxBytes` is refused by its size, before it is read, with IoError("文件过大（… MB，最大
// … MB），无法导入").
QByteArray readImportFile(const QString& path, qint64 maxBytes);

// Replaces the file with the bytes through QSaveFile: afterwards the file is complete, or
// the previous one is unchanged. Raises IoError with the system's reason.
void writeWholeFile(const QString& path, const QByteArray& bytes);
// writeWholeFile for a file the user named in a save dialog (an export): a new file gets
// userFileMode(), as the user's other programs would give it; a replaced one keeps its mode.
void writeExportFile(const QString& path, const QByteArray& bytes);
// mkpath for the folders of a file the user named: those it makes get userFolderMode().
bool makeExportFolders(const QString& folder);

// From now on, every file and folder the process creates is readable and writable by its
// owner only (0600, folders 0700): the database, the preferences, locks and automatic
// backups hold staff data and password hashes. A file that is replaced keeps its own
// permissions (QSaveFile copies them). The mask the process was started with is kept for
// the files the user names.
void restrictNewFileModes();
// The modes the user's own mask gives a new file (0666 less the mask) and folder (0777 less
// the mask): the mask the process was started with, not the one restrictNewFileModes sets.
int userFileMode();
int userFolderMode();

// One system write, as write(2): how many of `size` bytes it took, or -1 with errno set.
using WriteStep = std::function<qint64(int descriptor, const char* data, qint64 size)>;
qint64 systemWrite(int descriptor, const char* data, qint64 size);
// Writes all the bytes to the open file through `step`, going on after a short write, so a
// full disk ends with the system's reason (Qt's own write forgets it after a short one).
// Gives that reason, or an empty text when every byte was written.
QString writeAll(QFileDevice& file, const QByteArray& bytes, const WriteStep& step = systemWrite);

} // namespace corvane
