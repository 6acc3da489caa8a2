// SPDX-License-Identifier: GPL-3.0-or-later

#include "FakeDisk.h"

#include "Failure.h"
#include "FolderReader.h"
#include "ImageNames.h"

#include <QDir>

void FakeDisk::addDrive(const QString &root, bool readable)
{
    m_drives.insert(root, readable);
    if (!m_folders.contains(root))
        m_folders.insert(root, {});
}

void FakeDisk::setDriveReadable(const QString &root, bool readable)
{
    m_drives[root] = readable;
}

bool FakeDisk::isDrive(const QString &path) const
{
    return m_drives.contains(path);
}

bool FakeDisk::driveReadable(const QString &root) const
{
    return m_drives.value(root, false);
}

QString FakeDisk::driveOf(const QString &path) const
{
    const QString cleaned = clean(path);
    QString best;
    for (auto it = m_drives.cbegin(); it != m_drives.cend(); ++it) {
        const QString &root = it.key();
        const bool under = cleaned == root
            || cleaned.startsWith(root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/'));
        if (under && root.size() > best.size())
            best = root;
    }
    return best;
}

void FakeDisk::addFolder(const QString &folder, const QStringList &names)
{
    auto &files = m_folders[clean(folder)];
    for (const QString &name : names)
        files.insert(name, File());
}

void FakeDisk::removeFolder(const QString &folder)
{
    m_folders.remove(clean(folder));
}

bool FakeDisk::folderExists(const QString &folder) const
{
    return m_folders.contains(clean(folder));
}

void FakeDisk::addFile(const QString &path, const File &file)
{
    const QString cleaned = clean(path);
    m_folders[folderOf(cleaned)].insert(nameOf(cleaned), file);
}

bool FakeDisk::fileExists(const QString &path) const
{
    const QString cleaned = clean(path);
    const auto folder = m_folders.constFind(folderOf(cleaned));
    return folder != m_folders.cend() && folder->contains(nameOf(cleaned));
}

FakeDisk::File FakeDisk::file(const QString &path) const
{
    const QString cleaned = clean(path);
    return m_folders.value(folderOf(cleaned)).value(nameOf(cleaned));
}

FakeDisk::File &FakeDisk::fileRef(const QString &path)
{
    const QString cleaned = clean(path);
    return m_folders[folderOf(cleaned)][nameOf(cleaned)];
}

void FakeDisk::removeFile(const QString &path)
{
    if (!fileExists(path))
        throw Failure::fileNotFound(path);
    const QString cleaned = clean(path);
    m_folders[folderOf(cleaned)].remove(nameOf(cleaned));
}

void FakeDisk::renameFile(const QString &oldPath, const QString &newPath)
{
    if (!fileExists(oldPath))
        throw Failure::fileNotFound(oldPath);
    if (!folderExists(folderOf(clean(newPath))))
        throw Failure::pathNotFound(newPath);
    if (fileExists(newPath))
        throw Failure(
            Failure::FileAlreadyExists, QStringLiteral("Le fichier existe déjà : ") + newPath);
    const File moved = file(oldPath);
    removeFile(oldPath);
    addFile(newPath, moved);
}

QStringList FakeDisk::names(const QString &folder) const
{
    return m_folders.value(clean(folder)).keys();
}

QStringList FakeDisk::gifNames(const QString &folder) const
{
    QStringList shown;
    for (const QString &name : names(folder)) {
        if (ImageNames::isListed(name))
            shown.append(name);
    }
    return FolderNames::sorted(shown).toStringList();
}

QString FakeDisk::clean(const QString &path)
{
    return QDir::cleanPath(path);
}

QString FakeDisk::folderOf(const QString &path)
{
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

QString FakeDisk::nameOf(const QString &path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}
