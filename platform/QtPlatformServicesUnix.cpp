// SPDX-License-Identifier: GPL-3.0-or-later

#include "QtPlatformServices.h"

#include "PlatformFiles.h"
#include "PosixFiles.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QScopeGuard>

#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

// The file services on POSIX calls, which answer with an errno precise enough
// to tell the user why.

using namespace PlatformFiles;

namespace {

using PosixFiles::reasonOf;
using PosixFiles::renameWithoutReplacing;

bool sameEntry(const QByteArray &a, const QByteArray &b)
{
    struct stat first;
    struct stat second;
    return ::lstat(a.constData(), &first) == 0 && ::lstat(b.constData(), &second) == 0
        && first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

// On a case-insensitive file system the new name finds the old file itself,
// so a rename that only changes case goes through a free temporary name. On
// a case-sensitive one the two names may be hard links of one file: the
// second step then finds the name taken and the file goes back.
int renameCaseOnly(const QByteArray &from, const QByteArray &to)
{
    for (int attempt = 0; attempt < 8; ++attempt) {
        const QByteArray temporary
            = from + ".~vimbrel-" + QByteArray::number(QRandomGenerator::global()->generate(), 36);
        const int error = renameWithoutReplacing(from, temporary);
        if (error == EEXIST)
            continue;
        if (error != 0)
            return error;
        const int finalError = renameWithoutReplacing(temporary, to);
        if (finalError != 0)
            renameWithoutReplacing(temporary, from);
        return finalError;
    }
    return EEXIST;
}

} // namespace

// Never opens the chosen name: whatever stands there, a link planted by
// another user too, is only ever replaced by the rename, which replaces the
// entry itself. Every step is checked before that rename, so a failure
// leaves the name as it was.
void QtPlatformServices::saveFile(const QString &path, const QByteArray &bytes)
{
    const QByteArray target = QFile::encodeName(path);
    const qsizetype slash = target.lastIndexOf('/');
    const QByteArray folder = slash < 0 ? QByteArray(".") : target.left(qMax<qsizetype>(slash, 1));
    const auto refused = [](int error) { return saveRefused(reasonOf(error)); };

    QByteArray temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        temporary = folder + '/'
            + QFile::encodeName(saveTemporaryName(QRandomGenerator::global()->generate()));
        fd = ::open(
            temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0)
        throw errno == ENOENT ? saveRefused(reasonFor(Refusal::FolderNotFound)) : refused(errno);

    auto removeTemporary = qScopeGuard([&] {
        if (fd >= 0)
            ::close(fd);
        ::unlink(temporary.constData());
    });
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            throw refused(n < 0 ? errno : ENOSPC);
        done += n;
    }
    // A file system that keeps nothing to sync says so with EINVAL.
    if (::fsync(fd) != 0 && errno != EINVAL)
        throw refused(errno);
    const int closing = ::close(fd);
    fd = -1;
    if (closing != 0 && errno != EINTR)
        throw refused(errno);
    if (::rename(temporary.constData(), target.constData()) != 0)
        throw refused(errno);
    removeTemporary.dismiss();
}

namespace {

// The folder that holds `path`, held so that the name is looked up, checked
// and removed in that very folder even if its path is given to another
// meanwhile.
struct HeldName
{
    int folder = -1;
    QByteArray name;
    struct stat folderInfo;

    explicit HeldName(const QString &path)
        : name(QFile::encodeName(QFileInfo(path).fileName()))
    {
        folder = ::open(QFile::encodeName(QFileInfo(path).path()).constData(),
            PosixFiles::LookupOnly | O_DIRECTORY | O_CLOEXEC);
        if (folder < 0)
            throw PosixFiles::pathFailure(errno, path);
        if (::fstat(folder, &folderInfo) != 0) {
            const int error = errno;
            ::close(folder);
            throw PosixFiles::pathFailure(error, path);
        }
    }
    HeldName(const HeldName &) = delete;
    HeldName &operator=(const HeldName &) = delete;
    ~HeldName() { ::close(folder); }
};

FileId idOf(const struct stat &info)
{
    return { quint64(info.st_dev), quint64(info.st_ino) };
}

} // namespace

// The name itself, never what a link there points to.
FileIdentity QtPlatformServices::identifyFile(const QString &path)
{
    const HeldName held(path);
    struct stat info;
    if (::fstatat(held.folder, held.name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        throw PosixFiles::pathFailure(errno, path);
    return { idOf(info), idOf(held.folderInfo) };
}

// The name is looked at in the held folder and removed from it: a folder
// swapped for a link to another after the check is not the one touched.
void QtPlatformServices::deleteFile(const QString &path, const FileIdentity &expected)
{
    const HeldName held(path);
    struct stat info;
    if (::fstatat(held.folder, held.name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        throw PosixFiles::pathFailure(errno, path);
    if (idOf(info) != expected.file || idOf(held.folderInfo) != expected.folder)
        throw fileChanged(path);
    if (::unlinkat(held.folder, held.name.constData(), 0) == 0)
        return;
    if (errno == EISDIR)
        throw isAFolder(path);
    throw PosixFiles::pathFailure(errno, path);
}

void QtPlatformServices::renameFile(const QString &oldPath, const QString &newPath)
{
    const QByteArray from = QFile::encodeName(oldPath);
    const QByteArray to = QFile::encodeName(newPath);
    struct stat source;
    if (oldPath == newPath) {
        if (::lstat(from.constData(), &source) != 0)
            throw PosixFiles::pathFailure(errno, oldPath);
        return;
    }
    int error = renameWithoutReplacing(from, to);
    if (error == EEXIST && oldPath.compare(newPath, Qt::CaseInsensitive) == 0
        && sameEntry(from, to))
        error = renameCaseOnly(from, to);
    if (error == 0)
        return;
    if (error == EEXIST || error == ENOTEMPTY)
        throw nameTaken(newPath);
    // A missing entry is the old file or the new name's folder: the old
    // file's own answer tells which.
    if (error == ENOENT && ::lstat(from.constData(), &source) != 0)
        throw PosixFiles::pathFailure(errno, oldPath);
    const SystemReason reason
        = error == ENOENT ? reasonFor(Refusal::FolderNotFound) : reasonOf(error);
    throw Failure(reason.number,
        QStringLiteral("Impossible de renommer « %1 » en « %2 » : %3.")
            .arg(fileNameOf(oldPath), fileNameOf(newPath), reason.text));
}

bool PlatformFiles::isTooLong(const QString &path)
{
    struct stat info;
    return ::lstat(QFile::encodeName(path).constData(), &info) != 0 && errno == ENAMETOOLONG;
}

PlatformFiles::CopySource PlatformFiles::openForCopy(const QString &path)
{
    // A name that now stands for a FIFO or a device must not hold the window
    // in open() or read(): open without waiting, and read regular files only.
    const int opened
        = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (opened < 0)
        throw PosixFiles::pathFailure(errno, path);
    const std::shared_ptr<int> fd(new int(opened), [](int *fd) {
        ::close(*fd);
        delete fd;
    });
    struct stat info;
    if (::fstat(*fd, &info) != 0)
        throw PosixFiles::pathFailure(errno, path);
    if (!S_ISREG(info.st_mode))
        throw notARegularFile(path);
    const qint64 size = info.st_size;
    // Reads the very file checked here, whatever takes its name meanwhile.
    return { size, [fd, size] {
                QByteArray bytes(size, Qt::Uninitialized);
                qsizetype done = 0;
                while (done < bytes.size()) {
                    const ssize_t n = ::read(*fd, bytes.data() + done, bytes.size() - done);
                    if (n < 0 && errno == EINTR)
                        continue;
                    if (n <= 0)
                        break;
                    done += n;
                }
                bytes.truncate(done);
                return bytes;
            } };
}

// Each argument as it is: no shell reads them.
void QtPlatformServices::handArguments(QProcess &process, const QStringList &arguments)
{
    process.setArguments(arguments);
}
