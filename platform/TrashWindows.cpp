// SPDX-License-Identifier: GPL-3.0-or-later

#include "TrashWindows.h"
#include "Trash.h"

#include "Failure.h"
#include "PlatformFiles.h"
#include "WindowsFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <windows.h>

// The recycle bin through Qt, which hands back where the file went.
namespace Trash {

QString recordOf(const QString &trashedPath)
{
    const QFileInfo trashed(trashedPath);
    const QString name = trashed.fileName();
    if (name.size() < 3 || !name.startsWith(QLatin1String("$R"), Qt::CaseInsensitive))
        return QString();
    return QDir::toNativeSeparators(trashed.dir().filePath(QStringLiteral("$I") + name.mid(2)));
}

TrashedFile moveToTrash(const QString &path)
{
    const QFileInfo info(path);
    if (info.isDir() && !info.isSymLink())
        throw PlatformFiles::isAFolder(path);
    QFile file(path);
    if (file.moveToTrash())
        return { info.absoluteFilePath(), file.fileName(), recordOf(file.fileName()) };
    if (!QFileInfo::exists(path))
        throw Failure::fileNotFound(QDir::toNativeSeparators(path));
    throw Failure(Failure::TrashUnavailable,
        QStringLiteral("la corbeille l'a refusé (%1).").arg(file.errorString()));
}

void restore(const TrashedFile &file)
{
    const QFileInfo original(file.originalPath);
    const QString name = original.fileName();
    const QString folder = QDir::toNativeSeparators(original.path());
    // Never over another file: without MOVEFILE_REPLACE_EXISTING a taken
    // name is refused.
    if (!MoveFileExW(WindowsFiles::systemPath(file.trashedPath).c_str(),
            WindowsFiles::systemPath(file.originalPath).c_str(), MOVEFILE_COPY_ALLOWED)) {
        const DWORD error = GetLastError();
        if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS)
            throw Failure(Failure::FileAlreadyExists,
                QStringLiteral("« %1 » ne peut pas revenir : le nom est déjà pris dans « %2 ».")
                    .arg(name, folder));
        const PlatformFiles::SystemReason reason = WindowsFiles::reasonOf(error);
        throw Failure(reason.number,
            QStringLiteral("« %1 » ne peut pas revenir dans « %2 » : %3.")
                .arg(name, folder, reason.text));
    }
    // The record is what lists the file in the recycle bin: left there, it
    // would show a file that is no longer in it.
    if (!file.infoPath.isEmpty())
        DeleteFileW(WindowsFiles::systemPath(file.infoPath).c_str());
}

} // namespace Trash
