// SPDX-License-Identifier: GPL-3.0-or-later

#include "QtPlatformServices.h"

#include "PlatformFiles.h"
#include "PosixFiles.h"

#include <QFile>
#include <QRandomGenerator>
#include <QScopeGuard>

#include <cerrno>
#include <fcntl.h>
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

// No look before the attempt: what the system answers is the reason given.
void QtPlatformServices::deleteFile(const QString &path)
{
    if (::unlink(QFile::encodeName(path).constData()) == 0)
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

QByteArray PlatformFiles::readForCopy(const QString &path, qint64 maxBytes)
{
    // A name that now stands for a FIFO or a device must not hold the window
    // in open() or read(): open without waiting, and read regular files only.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        throw PosixFiles::pathFailure(errno, path);
    const auto closeFd = qScopeGuard([fd] { ::close(fd); });
    struct stat info;
    if (::fstat(fd, &info) != 0)
        throw PosixFiles::pathFailure(errno, path);
    if (!S_ISREG(info.st_mode))
        throw notARegularFile(path);
    QByteArray bytes;
    if (info.st_size <= maxBytes) {
        bytes.resize(info.st_size);
        qsizetype done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                throw PosixFiles::pathFailure(errno, path);
            if (n == 0)
                break;
            done += n;
        }
        bytes.truncate(done);
    }
    return bytes;
}
