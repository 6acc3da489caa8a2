// SPDX-License-Identifier: GPL-3.0-or-later

#include "Drives.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>

#include <algorithm>

// Drives on Unix: the root first, then the real file systems. Pseudo file
// systems (proc, sysfs, tmpfs, cgroup...), container layers and the system's
// own mounts (/boot, /dev, /run except removable media, /snap) are left out.

namespace {

// Kernel and desktop pseudo file systems: nothing a user keeps pictures on.
// Overlay is there for container layers; a root that is an overlay (a
// container, a live system) is still listed, because the root always is.
const char *const PseudoTypes[] = {
    "autofs",
    "binfmt_misc",
    "bpf",
    "cgroup",
    "cgroup2",
    "configfs",
    "debugfs",
    "devfs",
    "devpts",
    "devtmpfs",
    "efivarfs",
    "fusectl",
    "fuse.gvfsd-fuse",
    "fuse.lxcfs",
    "fuse.portal",
    "fuse.snapfuse",
    "hugetlbfs",
    "mqueue",
    "nfsd",
    "nsfs",
    "overlay",
    "proc",
    "pstore",
    "ramfs",
    "rootfs",
    "rpc_pipefs",
    "securityfs",
    "selinuxfs",
    "squashfs",
    "sysfs",
    "tmpfs",
    "tracefs",
};

// System mounts under which no user data is expected; removable media mounted
// by the desktop under /run/media are the exception.
const char *const SystemPrefixes[] = {
    "/boot",
    "/dev",
    "/efi",
    "/proc",
    "/run",
    "/snap",
    "/sys",
    "/var/lib/docker",
    "/var/snap",
};

bool isUnder(const QString &path, const QString &folder)
{
    return path == folder || (path.startsWith(folder) && path.at(folder.size()) == u'/');
}

bool lessIgnoringCase(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) < 0;
}

} // namespace

QStringList Drives::mounted()
{
    // The root is there whatever is mounted.
    QStringList drives = { QStringLiteral("/") };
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

Qt::CaseSensitivity Drives::pathCase()
{
    return Qt::CaseSensitive;
}

bool Drives::isUserVolume(const QByteArray &fileSystemType, const QString &mountPoint)
{
    if (mountPoint == QLatin1String("/"))
        return true;
    for (const char *type : PseudoTypes) {
        if (fileSystemType == type)
            return false;
    }
    if (isUnder(mountPoint, QStringLiteral("/run/media")))
        return true;
    for (const char *prefix : SystemPrefixes) {
        if (isUnder(mountPoint, QLatin1String(prefix)))
            return false;
    }
    return true;
}

QString Drives::normalise(const QString &drive)
{
    return QDir::toNativeSeparators(QDir::cleanPath(QDir::fromNativeSeparators(drive.trimmed())));
}
