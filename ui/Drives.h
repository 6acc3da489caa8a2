#pragma once

#include <QString>
#include <QStringList>

// The mounted volumes a user would pick as drives, read from the system each
// time: the root first, then the real file systems by path. Pseudo file
// systems (proc, sysfs, tmpfs, cgroup...), container layers and the system's
// own mounts (/boot, /dev, /run except removable media, /snap) are left out.
class Drives
{
public:
    // Drive texts: mount points with native separators ("/", "/media/usb",
    // "c:\").
    static QStringList mounted();
    // The drive of `drives` that holds `path` (longest mount point that is a
    // prefix of it), or an empty string.
    static QString driveOf(const QString &path, const QStringList &drives);
    // Whether a drive text names a drive in `drives` that can be read now.
    static bool isAvailable(const QString &drive, const QStringList &drives);
    // The form a drive text takes in the list, so that "/media/usb/" and
    // "/media/usb" (or "C:" and "c:\") name the same drive.
    static QString normalise(const QString &drive);
    // Whether a volume of this type mounted there is one a user would browse.
    static bool isUserVolume(const QByteArray &fileSystemType, const QString &mountPoint);
};
