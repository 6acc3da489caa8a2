// SPDX-License-Identifier: GPL-3.0-or-later

#include "Drives.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>

#include <algorithm>

namespace {

bool lessIgnoringCase(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) < 0;
}

} // namespace

QStringList Drives::mounted()
{
    QStringList drives = fixedDrives();
    QStringList others;
    const QList<QStorageInfo> volumes = QStorageInfo::mountedVolumes();
    for (const QStorageInfo &volume : volumes) {
        if (!volume.isValid() || !volume.isReady())
            continue;
        const QString root = QDir::cleanPath(volume.rootPath());
        if (!isUserVolume(volume.fileSystemType(), root))
            continue;
        // A volume this user cannot open (another user's removable medium)
        // could only be picked to fail; it is not offered.
        const QFileInfo mountPoint(root);
        if (!mountPoint.isReadable() || !mountPoint.isExecutable())
            continue;
        const QString drive = normalise(root);
        if (!drives.contains(drive, pathCase()) && !others.contains(drive, pathCase()))
            others << drive;
    }
    std::sort(others.begin(), others.end(), lessIgnoringCase);
    return drives + others;
}

QString Drives::driveOf(const QString &path, const QStringList &drives)
{
    const QString clean = QDir::cleanPath(QDir::fromNativeSeparators(path));
    QString best;
    int bestLength = -1;
    for (const QString &drive : drives) {
        QString root = QDir::fromNativeSeparators(drive);
        if (root.endsWith(u'/'))
            root.chop(1);
        const bool holds = root.isEmpty() || clean.compare(root, pathCase()) == 0
            || (clean.startsWith(root, pathCase()) && clean.at(root.size()) == u'/');
        if (holds && root.size() > bestLength) {
            best = drive;
            bestLength = int(root.size());
        }
    }
    return best;
}

bool Drives::isAvailable(const QString &drive, const QStringList &drives)
{
    const QString text = normalise(drive);
    if (!drives.contains(text, pathCase()))
        return false;
    const QFileInfo info(text);
    return info.isDir() && info.isReadable() && info.isExecutable();
}
