// SPDX-License-Identifier: GPL-3.0-or-later

#include "PosixFiles.h"

#include <QDir>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace PosixFiles {

SystemReason reasonOf(int error)
{
    switch (error) {
    case ENOENT:
        return { Failure::FileNotFound, QStringLiteral("fichier introuvable") };
    case ENOTDIR:
        return { Failure::PathNotFound, QStringLiteral("chemin introuvable") };
    case ELOOP:
        return { Failure::PathNotFound,
            QStringLiteral("trop de liens symboliques dans le chemin") };
    case EACCES:
    case EPERM:
        return { Failure::PermissionDenied, QStringLiteral("accès refusé") };
    case EROFS:
        return { Failure::PermissionDenied, QStringLiteral("le disque est en lecture seule") };
    case EEXIST:
    case ENOTEMPTY:
        return { Failure::FileAlreadyExists, QStringLiteral("le nom est déjà pris") };
    case ENAMETOOLONG:
        return { Failure::BadFileName, QStringLiteral("nom trop long") };
    case EINVAL:
    case EILSEQ:
        return { Failure::BadFileName, QStringLiteral("nom de fichier incorrect") };
    case EBUSY:
    case ETXTBSY:
        return { Failure::PathFileAccessError, QStringLiteral("fichier en cours d'utilisation") };
    case EXDEV:
        return { Failure::PathFileAccessError,
            QStringLiteral("le nouveau nom mène sur un autre disque") };
    case ENOSPC:
    case EDQUOT:
        return { Failure::PathFileAccessError, QStringLiteral("plus de place sur le disque") };
    case EIO:
    case ENXIO:
    case ENODEV:
#ifdef ENOMEDIUM
    case ENOMEDIUM:
#endif
        return { Failure::DeviceUnavailable, QStringLiteral("périphérique non disponible") };
    default:
        return { Failure::PathFileAccessError,
            QStringLiteral("erreur d'accès au fichier (code système %1)").arg(error) };
    }
}

Failure pathFailure(int error, const QString &path)
{
    const SystemReason reason = reasonOf(error);
    QString text = reason.text;
    text[0] = text.at(0).toUpper();
    return Failure(
        reason.number, QStringLiteral("%1 : %2").arg(text, QDir::toNativeSeparators(path)));
}

int renameWithoutReplacing(const QByteArray &from, const QByteArray &to)
{
#if defined(Q_OS_LINUX) && defined(RENAME_NOREPLACE)
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
        // The file system does not know the flag: checking first leaves a short
        // race, the best it allows.
#endif
    struct stat target;
    if (::lstat(to.constData(), &target) == 0)
        return EEXIST;
    if (::rename(from.constData(), to.constData()) == 0)
        return 0;
    return errno;
}

int makeFolders(const QByteArray &path, mode_t mode)
{
    if (::mkdir(path.constData(), mode) == 0)
        return 0;
    int error = errno;
    if (error == EEXIST) {
        struct stat existing;
        if (::stat(path.constData(), &existing) != 0)
            return errno;
        return S_ISDIR(existing.st_mode) ? 0 : ENOTDIR;
    }
    if (error != ENOENT)
        return error;
    QByteArray parent = path;
    while (parent.size() > 1 && parent.endsWith('/'))
        parent.chop(1);
    const qsizetype slash = parent.lastIndexOf('/');
    if (slash <= 0)
        return error;
    error = makeFolders(parent.left(slash), mode);
    if (error != 0)
        return error;
    if (::mkdir(path.constData(), mode) == 0 || errno == EEXIST)
        return 0;
    return errno;
}

} // namespace PosixFiles
