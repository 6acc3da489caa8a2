// SPDX-License-Identifier: GPL-3.0-or-later

#include "Drives.h"

#include <QDir>

#include <windows.h>

// Drives on Windows: the letters the system has, whether a medium is in them
// or not, as Explorer shows them; a drive that cannot be read is found out
// when it is chosen.

QStringList Drives::mounted()
{
    QStringList drives;
    const DWORD letters = GetLogicalDrives();
    for (int i = 0; i < 26; ++i) {
        if (letters & (DWORD(1) << i))
            drives << QChar(u'A' + i) + QStringLiteral(":\\");
    }
    return drives;
}

Qt::CaseSensitivity Drives::pathCase()
{
    return Qt::CaseInsensitive;
}

QString Drives::normalise(const QString &drive)
{
    const QString path = QDir::cleanPath(QDir::fromNativeSeparators(drive.trimmed()));
    // A drive alone ("c:", "c:/") is written as the system writes its roots.
    if (path.size() >= 2 && path.at(1) == u':' && (path.size() == 2 || path == path.left(2) + u'/'))
        return path.left(1).toUpper() + QStringLiteral(":\\");
    return QDir::toNativeSeparators(path);
}
