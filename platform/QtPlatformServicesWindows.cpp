// SPDX-License-Identifier: GPL-3.0-or-later

#include "QtPlatformServices.h"

#include "PlatformFiles.h"
#include "WindowsFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QScopeGuard>

#include <windows.h>

#include <algorithm>
#include <memory>

// The file services on the wide-character system calls, whose error codes
// say precisely enough why a step was refused.

using namespace PlatformFiles;

namespace {

using WindowsFiles::attributesOf;
using WindowsFiles::MaxNameLength;
using WindowsFiles::reasonOf;
using WindowsFiles::systemPath;

// A change of case alone: the file system may take the new name for the file
// itself and keep the old case (Wine, some FAT drivers), so the file goes
// through a free temporary name. Returns the error of the step that failed.
DWORD renameCaseOnly(const QString &oldPath, const QString &newPath)
{
    const std::wstring from = systemPath(oldPath);
    const std::wstring to = systemPath(newPath);
    for (int attempt = 0; attempt < 8; ++attempt) {
        const std::wstring temporary = from + L".~vimbrel-"
            + QString::number(QRandomGenerator::global()->generate(), 36).toStdWString();
        if (!MoveFileExW(from.c_str(), temporary.c_str(), 0)) {
            const DWORD error = GetLastError();
            if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS)
                continue;
            return error;
        }
        if (MoveFileExW(temporary.c_str(), to.c_str(), 0))
            return ERROR_SUCCESS;
        const DWORD error = GetLastError();
        MoveFileExW(temporary.c_str(), from.c_str(), 0);
        return error;
    }
    return ERROR_ALREADY_EXISTS;
}

// An argument of a command line, quoted whatever it holds. Explorer cuts an
// unquoted path at its first comma, which is how it reads its own switches
// ("/select,", "/e,"), and so opens nothing; a program that splits its line
// by the usual rules reads a quoted argument whole. By those rules
// backslashes before a quote escape it, so a quote inside is escaped and a
// path's last backslashes go after the closing quote, where every reading
// keeps them as they are.
QString quotedArgument(const QString &argument)
{
    qsizetype end = argument.size();
    while (end > 0 && argument.at(end - 1) == u'\\')
        --end;
    QString quoted = QStringLiteral("\"");
    qsizetype backslashes = 0;
    for (qsizetype i = 0; i < end; ++i) {
        const QChar c = argument.at(i);
        if (c == u'"')
            quoted += QString(backslashes + 1, u'\\');
        backslashes = c == u'\\' ? backslashes + 1 : 0;
        quoted += c;
    }
    return quoted + u'"' + argument.mid(end);
}

// The volume and file numbers of what is at `path` (a link itself, not what
// it points to); unknown when it cannot be opened even to read attributes.
FileId idAt(const QString &path)
{
    const HANDLE handle = CreateFileW(systemPath(path).c_str(), FILE_READ_ATTRIBUTES,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
        FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return {};
    BY_HANDLE_FILE_INFORMATION info;
    const bool known = GetFileInformationByHandle(handle, &info);
    CloseHandle(handle);
    if (!known)
        return {};
    return { info.dwVolumeSerialNumber,
        (quint64(info.nFileIndexHigh) << 32) | quint64(info.nFileIndexLow) };
}

} // namespace

// Never opens the chosen name: a new file beside it, created where nothing
// stands, takes every byte and is flushed before it replaces the name, which
// replaces a link itself. A failure leaves the name as it was.
void QtPlatformServices::saveFile(const QString &path, const QByteArray &bytes)
{
    const QString folder = QFileInfo(path).absolutePath();
    const auto refused = [](DWORD error) { return saveRefused(reasonOf(error)); };

    std::wstring temporary;
    HANDLE file = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < 16 && file == INVALID_HANDLE_VALUE; ++attempt) {
        temporary = systemPath(
            folder + QLatin1Char('/') + saveTemporaryName(QRandomGenerator::global()->generate()));
        file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
            FILE_ATTRIBUTE_NORMAL, nullptr);
        const DWORD error = GetLastError();
        if (file == INVALID_HANDLE_VALUE && error != ERROR_FILE_EXISTS
            && error != ERROR_ALREADY_EXISTS)
            break;
    }
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        throw error == ERROR_PATH_NOT_FOUND || error == ERROR_FILE_NOT_FOUND
            ? saveRefused(reasonFor(Refusal::FolderNotFound))
            : refused(error);
    }

    auto removeTemporary = qScopeGuard([&] {
        if (file != INVALID_HANDLE_VALUE)
            CloseHandle(file);
        DeleteFileW(temporary.c_str());
    });
    qsizetype done = 0;
    while (done < bytes.size()) {
        const DWORD chunk = DWORD(qMin<qsizetype>(bytes.size() - done, 1 << 20));
        DWORD written = 0;
        if (!WriteFile(file, bytes.constData() + done, chunk, &written, nullptr))
            throw refused(GetLastError());
        if (written == 0)
            throw refused(ERROR_DISK_FULL);
        done += written;
    }
    if (!FlushFileBuffers(file))
        throw refused(GetLastError());
    const BOOL closed = CloseHandle(file);
    file = INVALID_HANDLE_VALUE;
    if (!closed)
        throw refused(GetLastError());
    if (!MoveFileExW(temporary.c_str(), systemPath(path).c_str(),
            MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        throw refused(GetLastError());
    removeTemporary.dismiss();
}

void QtPlatformServices::handArguments(QProcess &process, const QStringList &arguments)
{
    QStringList quoted;
    for (const QString &argument : arguments)
        quoted << quotedArgument(argument);
    process.setNativeArguments(quoted.join(u' '));
}

FileIdentity QtPlatformServices::identifyFile(const QString &path)
{
    return { idAt(path), idAt(QFileInfo(path).path()) };
}

// No look before the attempt beyond the file's identity: what the system
// answers is the reason given. A file that could not be identified is left
// to that answer.
void QtPlatformServices::deleteFile(const QString &path, const FileIdentity &expected)
{
    const FileId now = idAt(path);
    if (expected.file.isKnown() && now.isKnown()
        && (now != expected.file || idAt(QFileInfo(path).path()) != expected.folder))
        throw fileChanged(path);
    if (DeleteFileW(systemPath(path).c_str()))
        return;
    const DWORD error = GetLastError();
    const DWORD attributes = attributesOf(path);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        throw isAFolder(path);
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
        throw notFound(path);
    throw pathFailure(reasonOf(error), path);
}

void QtPlatformServices::renameFile(const QString &oldPath, const QString &newPath)
{
    if (oldPath == newPath) {
        if (attributesOf(oldPath) == INVALID_FILE_ATTRIBUTES)
            throw notFound(oldPath);
        return;
    }
    // Without MOVEFILE_REPLACE_EXISTING a name already taken is refused.
    const DWORD error = oldPath.compare(newPath, Qt::CaseInsensitive) == 0
        ? renameCaseOnly(oldPath, newPath)
        : (MoveFileExW(systemPath(oldPath).c_str(), systemPath(newPath).c_str(), 0)
                ? ERROR_SUCCESS
                : GetLastError());
    if (error == ERROR_SUCCESS)
        return;
    if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS)
        throw nameTaken(newPath);
    // A missing entry is the old file or the new name's folder: the old
    // file's own answer tells which.
    const bool missing = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
    if (missing && attributesOf(oldPath) == INVALID_FILE_ATTRIBUTES)
        throw notFound(oldPath);
    // Some file systems answer a name over the limit as a bad name, Wine as a
    // missing folder.
    const SystemReason reason = fileNameOf(newPath).size() > MaxNameLength
        ? reasonFor(Refusal::NameTooLong)
        : missing ? reasonFor(Refusal::FolderNotFound)
                  : reasonOf(error);
    throw Failure(reason.number,
        QStringLiteral("Impossible de renommer « %1 » en « %2 » : %3.")
            .arg(fileNameOf(oldPath), fileNameOf(newPath), reason.text));
}

// Past MAX_PATH the \\?\ form reaches the file: only a name counts.
bool PlatformFiles::isTooLong(const QString &path)
{
    const QStringList names
        = QDir::fromNativeSeparators(path).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    return std::any_of(names.cbegin(), names.cend(),
        [](const QString &name) { return name.size() > MaxNameLength; });
}

PlatformFiles::CopySource PlatformFiles::openForCopy(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        throw notFound(path);
    if (!info.isFile())
        throw notARegularFile(path);
    const auto file = std::make_shared<QFile>(path);
    if (!file->open(QIODevice::ReadOnly))
        throw Failure(Failure::PermissionDenied,
            QStringLiteral("Impossible de lire « %1 » : %2")
                .arg(nativePath(path), file->errorString()));
    // Read on another thread, with no events of its own.
    file->moveToThread(nullptr);
    return { file->size(), [file] { return file->readAll(); } };
}
