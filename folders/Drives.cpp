// SPDX-License-Identifier: GPL-3.0-or-later

#include "Drives.h"

#include <QDir>
#include <QFileInfo>

// What both systems share: which drive holds a path, and whether a drive can
// be read now.

QString Drives::driveOf(const QString &path, const QStringList &drives)
{
    // The path is cleaned once, so a path like "/media/usb/a/../b" is compared by its resolved
    // text.
    const QString clean = QDir::cleanPath(QDir::fromNativeSeparators(path));
    QString best;
    int bestLength = -1;
    for (const QString &drive : drives) {
        QString root = QDir::fromNativeSeparators(drive);
        // Stripping the trailing '/' turns "/" into an empty root, which holds every path, and
        // turns "C:\" into "C:".
        if (root.endsWith(u'/'))
            root.chop(1);
        // The '/' after the prefix keeps "/media/usb2" from counting as under "/media/usb"; at()
        // is in range because an equal path is already taken.
        const bool holds = root.isEmpty() || clean.compare(root, pathCase()) == 0
            || (clean.startsWith(root, pathCase()) && clean.at(root.size()) == u'/');
        // The longest root wins: for "/media/usb/pics", "/media/usb" (length 10) beats "/" (length
        // 0).
        if (holds && root.size() > bestLength) {
            best = drive;
            bestLength = int(root.size());
        }
    }
    return best;
}

bool Drives::isAvailable(const QString &drive, const QStringList &drives)
{
    // The text is normalised first so that "/media/usb/" finds the list's "/media/usb".
    const QString text = normalise(drive);
    if (!drives.contains(text, pathCase()))
        return false;
    const QFileInfo info(text);
    // A folder also needs execute permission before it can be entered and listed on Unix.
    return info.isDir() && info.isReadable() && info.isExecutable();
}
