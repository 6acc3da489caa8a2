// SPDX-License-Identifier: GPL-3.0-or-later

#include "PosixFiles.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace PosixFiles {

// Many errno values fold into one refusal. Any other code goes to unknownReason with its number
// kept, so it still shows in the message.
PlatformFiles::SystemReason reasonOf(int error)
{
    using PlatformFiles::reasonFor;
    using PlatformFiles::Refusal;
    switch (error) {
    case ENOENT:
        return reasonFor(Refusal::FileNotFound);
    case ENOTDIR:
        return reasonFor(Refusal::PathNotFound);
    case ELOOP:
        return reasonFor(Refusal::LinkLoop);
    case EACCES:
    case EPERM:
        return reasonFor(Refusal::Denied);
    case EROFS:
        return reasonFor(Refusal::ReadOnlyDisk);
    case EEXIST:
    // Renaming onto a non-empty folder reports ENOTEMPTY, which the user sees as a name already
    // taken.
    case ENOTEMPTY:
        return reasonFor(Refusal::NameTaken);
    case ENAMETOOLONG:
        return reasonFor(Refusal::NameTooLong);
    case EINVAL:
    case EILSEQ:
        return reasonFor(Refusal::BadName);
    case EBUSY:
    case ETXTBSY:
        return reasonFor(Refusal::InUse);
    case EXDEV:
        return reasonFor(Refusal::OtherDisk);
    case ENOSPC:
    case EDQUOT:
        return reasonFor(Refusal::DiskFull);
    case EIO:
    case ENXIO:
    case ENODEV:
#ifdef ENOMEDIUM
    case ENOMEDIUM:
#endif
        return reasonFor(Refusal::DeviceUnavailable);
    default:
        return PlatformFiles::unknownReason(error);
    }
}

Failure pathFailure(int error, const QString &path)
{
    return PlatformFiles::pathFailure(reasonOf(error), path);
}

int renameWithoutReplacing(const QByteArray &from, const QByteArray &to)
{
    // With AT_FDCWD, relative names resolve against the working folder, as a plain rename would.
    return renameWithoutReplacingAt(AT_FDCWD, from, AT_FDCWD, to);
}

int renameWithoutReplacingAt(
    int fromFolder, const QByteArray &from, int toFolder, const QByteArray &to)
{
#if defined(Q_OS_LINUX) && defined(RENAME_NOREPLACE)
    if (::renameat2(fromFolder, from.constData(), toFolder, to.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    // EINVAL or ENOSYS means the flag or the call itself is unknown, so the check-then-rename path
    // below takes over. Any other errno is the real refusal.
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
        // The file system does not know the flag: checking first leaves a short
        // race, the best it allows.
#endif
    struct stat target;
    // The link itself is checked and not followed, so a link to nowhere at the target still counts
    // as taken.
    if (::fstatat(toFolder, to.constData(), &target, AT_SYMLINK_NOFOLLOW) == 0)
        return EEXIST;
    if (::renameat(fromFolder, from.constData(), toFolder, to.constData()) == 0)
        return 0;
    return errno;
}

int makeFolders(const QByteArray &path, mode_t mode)
{
    if (::mkdir(path.constData(), mode) == 0)
        return 0;
    int error = errno;
    // An existing entry is success only when it is a folder. stat follows links, so a link to a
    // folder also passes.
    if (error == EEXIST) {
        struct stat existing;
        if (::stat(path.constData(), &existing) != 0)
            return errno;
        return S_ISDIR(existing.st_mode) ? 0 : ENOTDIR;
    }
    // Only a missing parent is worth climbing for.
    if (error != ENOENT)
        return error;
    QByteArray parent = path;
    // Trailing slashes are dropped before the parent is found: "/x/y/" becomes "/x/y", whose
    // parent is "/x".
    while (parent.size() > 1 && parent.endsWith('/'))
        parent.chop(1);
    const qsizetype slash = parent.lastIndexOf('/');
    // A slash at 0 means the parent is the root, and no slash means a single relative name:
    // nothing above it can be made, so ENOENT stands.
    if (slash <= 0)
        return error;
    error = makeFolders(parent.left(slash), mode);
    if (error != 0)
        return error;
    // After the parents exist the folder is tried again; EEXIST means it appeared between the two
    // steps.
    if (::mkdir(path.constData(), mode) == 0 || errno == EEXIST)
        return 0;
    return errno;
}

} // namespace PosixFiles
