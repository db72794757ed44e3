/*
 * Supplies the running system's answers to what the database's placement asks: the working and
 * documents directories, whether a folder can be written, and how to give the program write access
 * to a file. DatabaseEnvironment::system() binds them as functions, so another environment can put
 * its own in their place. The probe reports a refusal as text, while the grant raises IoError when
 * it cannot go on. The grant has one form for Windows, built on icacls, and one for the other
 * platforms, built on file permissions.
 */
#include "services/database_service.h"

#include "core/errors.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#ifdef Q_OS_WIN
#include <QProcess>

#include <sddl.h>
#include <windows.h>

#include <vector>
#pragma comment(lib, "advapi32.lib")
#endif

namespace {

QString probeWriteAccess(const QString& folder)
{
    QFile probe(QDir(folder).filePath(QStringLiteral("write_test.tmp")));
    if (!probe.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return probe.errorString();
    const bool written = probe.write("test") == 4;
    // Taken before close() and remove(), which can replace the file object's error text.
    const QString writeError = probe.errorString();
    probe.close();
    // A folder where the file can be written but not deleted counts as not writable.
    if (!probe.remove())
        return probe.errorString();
    return written ? QString() : writeError;
}

#ifdef Q_OS_WIN
// "*S-1-5-..." of the account that runs the program, as icacls takes it.
QString currentAccountSid()
{
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        throw corvane::IoError(QStringLiteral("OpenProcessToken: ") + QString::number(GetLastError()));
    DWORD size = 0;
    // The first call only reports the size needed, as a SID has no fixed length; the second fills
    // the buffer made from it.
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<char> buffer(size);
    const bool ok = GetTokenInformation(token, TokenUser, buffer.data(), size, &size);
    CloseHandle(token);
    if (!ok)
        throw corvane::IoError(QStringLiteral("GetTokenInformation: ") + QString::number(GetLastError()));
    LPWSTR text = nullptr;
    if (!ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &text))
        throw corvane::IoError(QStringLiteral("ConvertSidToStringSid: ") + QString::number(GetLastError()));
    const QString sid = QStringLiteral("*") + QString::fromWCharArray(text);
    // The conversion allocated the text, and the caller has to release it with LocalFree once it
    // is copied.
    LocalFree(text);
    return sid;
}

QString grantFileWriteAccess(const QString& file)
{
    const QString native = QDir::toNativeSeparators(file);
    const std::wstring wide = native.toStdWString();
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    // The read-only attribute blocks writing whatever the access list grants, so it is cleared
    // before the grant.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
        SetFileAttributesW(wide.c_str(), attributes & ~DWORD(FILE_ATTRIBUTE_READONLY));
    // Started by its full path in the system folder: a bare name would be looked up in the
    // current directory first, which is where the database lives.
    wchar_t system[MAX_PATH];
    const UINT length = GetSystemDirectoryW(system, MAX_PATH);
    // Zero means failure, and a length of MAX_PATH or more is the size that would be needed: in
    // both cases the buffer holds no path.
    if (length == 0 || length >= MAX_PATH)
        throw corvane::IoError(QStringLiteral("GetSystemDirectory: ") + QString::number(GetLastError()));
    const QString icacls =
        QDir(QString::fromWCharArray(system, int(length))).filePath(QStringLiteral("icacls.exe"));
    QProcess process;
    process.start(QDir::toNativeSeparators(icacls),
                  {native, QStringLiteral("/grant"), currentAccountSid() + QStringLiteral(":(R,W)")});
    if (!process.waitForStarted())
        throw corvane::IoError(process.errorString());
    process.waitForFinished(30000);
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}
#else
// Adds the owner's write permission to the file's existing permissions.
QString grantFileWriteAccess(const QString& file)
{
    QFile target(file);
    if (!target.setPermissions(target.permissions() | QFileDevice::WriteOwner))
        throw corvane::IoError(target.errorString());
    return {};
}
#endif

} // namespace

DatabaseEnvironment DatabaseEnvironment::system()
{
    DatabaseEnvironment environment;
    environment.workingDirectory = [] { return QDir::currentPath(); };
    environment.documentsDirectory = [] {
        return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    };
    environment.writeProbe = probeWriteAccess;
    environment.grantWriteAccess = grantFileWriteAccess;
    return environment;
}
