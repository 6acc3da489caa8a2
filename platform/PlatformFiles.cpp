// SPDX-License-Identifier: GPL-3.0-or-later

#include "PlatformFiles.h"

namespace PlatformFiles {

// Several refusals share one failure number yet keep their own wording: a missing folder, a
// missing path and a link loop all report PathNotFound, each with different text.
SystemReason reasonFor(Refusal refusal)
{
    switch (refusal) {
    case Refusal::FileNotFound:
        return { Failure::FileNotFound, QStringLiteral("fichier introuvable") };
    case Refusal::PathNotFound:
        return { Failure::PathNotFound, QStringLiteral("chemin introuvable") };
    case Refusal::FolderNotFound:
        return { Failure::PathNotFound, QStringLiteral("dossier introuvable") };
    case Refusal::LinkLoop:
        return { Failure::PathNotFound,
            QStringLiteral("trop de liens symboliques dans le chemin") };
    case Refusal::Denied:
        return { Failure::PermissionDenied, QStringLiteral("accès refusé") };
    case Refusal::ReadOnlyDisk:
        return { Failure::PermissionDenied, QStringLiteral("le disque est en lecture seule") };
    case Refusal::NameTaken:
        return { Failure::FileAlreadyExists, QStringLiteral("le nom est déjà pris") };
    case Refusal::NameTooLong:
        return { Failure::BadFileName, QStringLiteral("nom trop long") };
    case Refusal::BadName:
        return { Failure::BadFileName, QStringLiteral("nom de fichier incorrect") };
    case Refusal::InUse:
        return { Failure::PathFileAccessError, QStringLiteral("fichier en cours d'utilisation") };
    case Refusal::OtherDisk:
        return { Failure::PathFileAccessError,
            QStringLiteral("le nouveau nom mène sur un autre disque") };
    case Refusal::DiskFull:
        return { Failure::PathFileAccessError, QStringLiteral("plus de place sur le disque") };
    case Refusal::DeviceUnavailable:
        return { Failure::DeviceUnavailable, QStringLiteral("périphérique non disponible") };
    }
    // Reached only for a value outside the listed cases, such as an integer cast to Refusal; -1
    // shows it came from no system code.
    return unknownReason(-1);
}

SystemReason unknownReason(qint64 code)
{
    // The code is kept in the message so that help can be sought with it.
    return { Failure::PathFileAccessError,
        QStringLiteral("erreur d'accès au fichier (code système %1)").arg(code) };
}

QString saveTemporaryName(quint32 random)
{
    // In base 36 any quint32 takes at most seven digits (4294967295 gives "1z141z3"), so the name
    // never passes 22 characters.
    return QStringLiteral(".~vimbrel-save-") + QString::number(random, 36);
}

Failure pathFailure(const SystemReason &reason, const QString &path)
{
    QString text = reason.text;
    // Every text from reasonFor and unknownReason is non-empty and starts lower-case; only its
    // first letter is raised here, so "accès refusé" opens the message as "Accès refusé".
    text[0] = text.at(0).toUpper();
    // The space before the colon follows French usage, and the path is shown with the system's own
    // separators.
    return Failure(reason.number, QStringLiteral("%1 : %2").arg(text, nativePath(path)));
}

} // namespace PlatformFiles
