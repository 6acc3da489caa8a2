// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>
#include <QStringList>

// The drives a user would pick, read from the system each time. What counts
// as a drive and how its text is written differ by system: DrivesUnix.cpp
// and DrivesWindows.cpp, one of which the build takes.
class Drives
{
public:
    // Drive texts with native separators. On Unix the mount points of the
    // volumes a user browses, the root first, then the others by path ("/",
    // "/media/usb"); on Windows every drive letter the system has, in
    // letter order, written as the system writes them ("C:\", "Z:\").
    static QStringList mounted();
    // The drive of `drives` that holds `path` (longest mount point that is a
    // prefix of it), or an empty string.
    static QString driveOf(const QString &path, const QStringList &drives);
    // Whether a drive text names a drive in `drives` that can be read now.
    static bool isAvailable(const QString &drive, const QStringList &drives);
    // The form a drive text takes in the list, so that "/media/usb/" and
    // "/media/usb" (or "c:" and "C:\") name the same drive.
    static QString normalise(const QString &drive);
    // Whether two paths that differ only in case name the same place.
    static Qt::CaseSensitivity pathCase();
#ifndef Q_OS_WIN
    // Whether a volume of this type mounted there is one a user would browse.
    static bool isUserVolume(const QByteArray &fileSystemType, const QString &mountPoint);
#endif
};
