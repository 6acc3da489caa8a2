// SPDX-License-Identifier: GPL-3.0-or-later

#include "QtPlatformServices.h"

#include "PlatformFiles.h"

#include <QFile>
#include <QFileInfo>

// The file services through Qt, whose file calls on Windows go to the
// wide-character system calls.

using namespace PlatformFiles;

// No look before the attempt: what the system answers is the reason given.
void QtPlatformServices::deleteFile(const QString &path)
{
    QFile file(path);
    if (!file.remove())
        throw Failure(QFileInfo::exists(path) ? Failure::PermissionDenied : Failure::FileNotFound,
            QStringLiteral("Impossible de supprimer « %1 » : %2")
                .arg(nativePath(path), file.errorString()));
}

void QtPlatformServices::renameFile(const QString &oldPath, const QString &newPath)
{
    if (oldPath == newPath) {
        if (!QFileInfo::exists(oldPath))
            throw notFound(oldPath);
        return;
    }
    // QFile::rename refuses an existing target but lets a name change case.
    QFile file(oldPath);
    if (file.rename(newPath))
        return;
    if (!QFileInfo::exists(oldPath))
        throw notFound(oldPath);
    if (QFileInfo::exists(newPath))
        throw nameTaken(newPath);
    throw Failure(Failure::PathFileAccessError,
        QStringLiteral("Impossible de renommer « %1 » en « %2 » : %3")
            .arg(fileNameOf(oldPath), fileNameOf(newPath), file.errorString()));
}

QByteArray PlatformFiles::readForCopy(const QString &path, qint64 maxBytes)
{
    const QFileInfo info(path);
    if (!info.exists())
        throw notFound(path);
    if (!info.isFile())
        throw notARegularFile(path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Failure(Failure::PermissionDenied,
            QStringLiteral("Impossible de lire « %1 » : %2")
                .arg(nativePath(path), file.errorString()));
    return file.size() <= maxBytes ? file.readAll() : QByteArray();
}
