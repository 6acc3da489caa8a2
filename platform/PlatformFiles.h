// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "Failure.h"

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QString>

// What QtPlatformServices' file services share with the half of them that
// each system has (QtPlatformServicesUnix.cpp, QtPlatformServicesWindows.cpp,
// which also hold deleteFile and renameFile whole): the failures both word
// alike, and the one step of copying a file that the system does.
namespace PlatformFiles {

inline QString nativePath(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

inline QString fileNameOf(const QString &path)
{
    return QFileInfo(path).fileName();
}

inline Failure notFound(const QString &path)
{
    return Failure::fileNotFound(nativePath(path));
}

inline Failure nameTaken(const QString &newPath)
{
    return Failure(Failure::FileAlreadyExists,
        QStringLiteral("Le nom « %1 » est déjà pris : le fichier n'a pas été renommé.")
            .arg(fileNameOf(newPath)));
}

inline Failure notARegularFile(const QString &path)
{
    return Failure(Failure::PathFileAccessError,
        QStringLiteral("« %1 » n'est pas un fichier ordinaire : rien n'a été copié.")
            .arg(nativePath(path)));
}

// The contents of the regular file at `path`, or nothing when it holds more
// than `maxBytes`. Throws Failure when the file cannot be read or is not a
// regular file.
QByteArray readForCopy(const QString &path, qint64 maxBytes);

} // namespace PlatformFiles
