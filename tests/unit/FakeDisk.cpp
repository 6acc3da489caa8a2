// SPDX-License-Identifier: GPL-3.0-or-later

#include "FakeDisk.h"

#include "Failure.h"
#include "FolderReader.h"
#include "ImageNames.h"

#include <QDir>

void FakeDisk::addDrive(const QString &root, bool readable)
{
    const QString cleaned = clean(root);
    // Keyed by the clean root but keeps the root as written, for the drive list's text. Creates an
    // empty root folder unless one exists, so a new drive can be opened at once.
    m_drives.insert(cleaned, { root, readable });
    if (!m_folders.contains(cleaned))
        m_folders.insert(cleaned, {});
}

void FakeDisk::setDriveReadable(const QString &root, bool readable)
{
    // operator[] adds an entry for an unknown root, with empty text, so isDrive reports that root
    // afterwards.
    m_drives[clean(root)].readable = readable;
}

bool FakeDisk::isDrive(const QString &path) const
{
    return m_drives.contains(clean(path));
}

bool FakeDisk::driveReadable(const QString &root) const
{
    // value() on an unknown root gives a default Drive whose readable is true, so only the isDrive
    // check makes an unknown root unreadable.
    return m_drives.value(clean(root)).readable && isDrive(root);
}

QString FakeDisk::driveOf(const QString &path) const
{
    const QString cleaned = clean(path);
    QString best;
    QString text;
    // The longest matching root wins. "/media/usb/photos" lies under both "/" and "/media/usb",
    // and gives "/media/usb". Roots already ending in '/' ("/", "c:/") serve as prefixes as they
    // are; the others get a '/' added, so "/media/usbx" is not under "/media/usb". The result is
    // empty when no root matches.
    for (auto it = m_drives.cbegin(); it != m_drives.cend(); ++it) {
        const QString &root = it.key();
        const bool under = cleaned == root
            || cleaned.startsWith(root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/'));
        if (under && root.size() > best.size()) {
            best = root;
            text = it->text;
        }
    }
    return text;
}

void FakeDisk::addFolder(const QString &folder, const QStringList &names)
{
    // Creates the folder if it is new. Listed names get default files, replacing any file of the
    // same name, and other files stay.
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
    // Creates the folder when it is absent, unlike renameFile, which requires it.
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
    // A missing folder or name gives a default File.
    return m_folders.value(folderOf(cleaned)).value(nameOf(cleaned));
}

FakeDisk::File &FakeDisk::fileRef(const QString &path)
{
    const QString cleaned = clean(path);
    // Creates both the folder and the file when they are absent.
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
    // Every check comes before any change, so a refused rename leaves the disk untouched.
    if (fileExists(newPath))
        throw Failure(
            Failure::FileAlreadyExists, QStringLiteral("Le fichier existe déjà : ") + newPath);
    const File moved = file(oldPath);
    removeFile(oldPath);
    addFile(newPath, moved);
}

QStringList FakeDisk::names(const QString &folder) const
{
    // QMap keeps its keys sorted, so this is key order, not the order of insertion.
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

namespace {

// "c:" alone is the drive's current folder on Windows, not its root.
QString asRoot(const QString &path)
{
    // folderOf gives an empty string for "/anim.gif" (left of slash 0), which becomes "/". "c:"
    // becomes "c:/".
    if (path.isEmpty())
        return QStringLiteral("/");
    if (path.size() == 2 && path.at(1) == QLatin1Char(':'))
        return path + QLatin1Char('/');
    return path;
}

} // namespace

// Not QDir::cleanPath alone, which takes '\\' for a separator on Windows only
// and keeps "c:/" whole there only: the fake gives every system's paths the
// same meaning wherever the test runs.
QString FakeDisk::clean(const QString &path) const
{
    QString slashed = path;
    if (m_separator != QLatin1String("/"))
        slashed.replace(m_separator, QStringLiteral("/"));
    return path.isEmpty() ? QString() : asRoot(QDir::cleanPath(slashed));
}

QString FakeDisk::folderOf(const QString &path) const
{
    const QString cleaned = clean(path);
    const int slash = int(cleaned.lastIndexOf(QLatin1Char('/')));
    // For "/opt/vimbrel/b.gif" this gives "/opt/vimbrel". A path without any slash has no folder
    // and gives an empty string.
    return slash < 0 ? QString() : asRoot(cleaned.left(slash));
}

QString FakeDisk::nameOf(const QString &path) const
{
    const QString cleaned = clean(path);
    // With no slash, lastIndexOf gives -1, so mid(0) returns the whole path.
    return cleaned.mid(cleaned.lastIndexOf(QLatin1Char('/')) + 1);
}

QString FakeDisk::native(const QString &cleanPath) const
{
    // A copy is made because replace changes the string in place.
    QString path = cleanPath;
    return path.replace(QLatin1Char('/'), m_separator);
}
