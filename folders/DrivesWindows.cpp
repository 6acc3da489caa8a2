// SPDX-License-Identifier: GPL-3.0-or-later

#include "Drives.h"

#include <QDir>

// Drives on Windows: every ready volume the user can open, by its letter.

QStringList Drives::fixedDrives()
{
    return {};
}

Qt::CaseSensitivity Drives::pathCase()
{
    return Qt::CaseInsensitive;
}

bool Drives::isUserVolume(const QByteArray &, const QString &)
{
    return true;
}

QString Drives::normalise(const QString &drive)
{
    const QString path = QDir::cleanPath(QDir::fromNativeSeparators(drive.trimmed()));
    // The classic drive text: a lower-case letter, a colon and a backslash.
    if (path.size() >= 2 && path.at(1) == u':' && (path.size() == 2 || path == path.left(2) + u'/'))
        return path.left(1).toLower() + QStringLiteral(":\\");
    return QDir::toNativeSeparators(path);
}
