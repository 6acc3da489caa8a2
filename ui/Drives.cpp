#include "Drives.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>

#include <algorithm>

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

Qt::CaseSensitivity pathCase()
{
#ifdef Q_OS_WIN
    return Qt::CaseInsensitive;
#else
    return Qt::CaseSensitive;
#endif
}

} // namespace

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
    QString path = QDir::cleanPath(QDir::fromNativeSeparators(drive.trimmed()));
#ifdef Q_OS_WIN
    // The classic drive text: a lower-case letter, a colon and a backslash.
    if (path.size() >= 2 && path.at(1) == u':' && (path.size() == 2 || path == path.left(2) + u'/'))
        return path.left(1).toLower() + QStringLiteral(":\\");
#endif
    return QDir::toNativeSeparators(path);
}

QStringList Drives::mounted()
{
    QStringList drives;
    QStringList others;
#ifndef Q_OS_WIN
    drives << QStringLiteral("/");
#endif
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
