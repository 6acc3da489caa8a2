// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "Failure.h"

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QString>

#include <functional>

// What QtPlatformServices' file services share with the half of them that
// each system has (QtPlatformServicesUnix.cpp, QtPlatformServicesWindows.cpp,
// which also hold deleteFile and renameFile whole): the failures both word
// alike, the reasons a system gives in the user's words, and the one step of
// copying a file that the system does.
namespace PlatformFiles {

// Why the system refused a file step; each system maps its own codes here.
enum class Refusal {
    FileNotFound,
    PathNotFound,
    FolderNotFound, // the folder of a new name
    LinkLoop,
    Denied,
    ReadOnlyDisk,
    NameTaken,
    NameTooLong,
    BadName,
    InUse,
    OtherDisk,
    DiskFull,
    DeviceUnavailable,
};

struct SystemReason
{
    int number;
    QString text; // starts lower-case, to stand after a colon
};

SystemReason reasonFor(Refusal refusal);
// A code no refusal above stands for, given so that help can be sought.
SystemReason unknownReason(qint64 code);
// "Accès refusé : /chemin/du/fichier"
Failure pathFailure(const SystemReason &reason, const QString &path);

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

inline Failure isAFolder(const QString &path)
{
    return Failure(Failure::PathFileAccessError,
        QStringLiteral("« %1 » est un dossier : il n'a pas été supprimé.").arg(nativePath(path)));
}

inline Failure fileChanged(const QString &path)
{
    return Failure(Failure::PathFileAccessError,
        QStringLiteral("« %1 » a changé pendant la question : rien n'a été supprimé.")
            .arg(nativePath(path)));
}

inline Failure notARegularFile(const QString &path)
{
    return Failure(Failure::PathFileAccessError,
        QStringLiteral("« %1 » n'est pas un fichier ordinaire : rien n'a été copié.")
            .arg(nativePath(path)));
}

// Why a file could not be saved, to stand after "Impossible d'enregistrer
// PATH : ".
inline Failure saveRefused(const SystemReason &reason)
{
    return Failure(reason.number, reason.text + QLatin1Char('.'));
}

// The name of the new file a save writes before putting it in place: in the
// same folder, so that the last step is a rename, and short whatever the
// chosen name's length.
QString saveTemporaryName(quint32 random);

// Whether the system refuses `path` for its length alone: a name longer than
// a file system takes, or a whole path longer than the system reads.
bool isTooLong(const QString &path);

// The regular file at `path`, opened for a copy: its size, and what reads
// its contents, once, on any thread. Throws Failure at once, before anything
// is read, when the file cannot be opened or is not a regular file.
struct CopySource
{
    qint64 size = 0;
    std::function<QByteArray()> read;
};
CopySource openForCopy(const QString &path);

} // namespace PlatformFiles
