// SPDX-License-Identifier: GPL-3.0-or-later

#include "Trash.h"

#include "Failure.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

// The recycle bin through Qt. It keeps its record inside the file it hands
// back, so there is no separate record to forget.
namespace Trash {

TrashedFile moveToTrash(const QString &path)
{
    const QFileInfo info(path);
    if (info.isDir() && !info.isSymLink())
        throw Failure(Failure::PathFileAccessError,
            QStringLiteral("« %1 » est un dossier : il n'a pas été supprimé.")
                .arg(QDir::toNativeSeparators(path)));
    QFile file(path);
    if (file.moveToTrash())
        return { info.absoluteFilePath(), file.fileName(), QString() };
    if (!QFileInfo::exists(path))
        throw Failure::fileNotFound(QDir::toNativeSeparators(path));
    throw Failure(Failure::TrashUnavailable,
        QStringLiteral("la corbeille l'a refusé (%1).").arg(file.errorString()));
}

void restore(const TrashedFile &file)
{
    const QString name = QFileInfo(file.originalPath).fileName();
    if (QFileInfo::exists(file.originalPath))
        throw Failure(Failure::FileAlreadyExists,
            QStringLiteral("« %1 » ne peut pas revenir : le nom est déjà pris dans « %2 ».")
                .arg(name, QDir::toNativeSeparators(QFileInfo(file.originalPath).path())));
    QFile trashed(file.trashedPath);
    if (!trashed.rename(file.originalPath))
        throw Failure(Failure::PathFileAccessError,
            QStringLiteral("« %1 » ne peut pas revenir : %2").arg(name, trashed.errorString()));
}

} // namespace Trash
