// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

// The drives, folders and files that both fakes see, so that a delete or a
// rename done through the services shows in the file list's next re-read.
// Paths are separated by '/' or by the separator of the system the fake
// stands for ("c:\\a\\b.gif" on Windows), whatever system the test runs
// on; a doubled separator names the same file, as on a real file system.
class FakeDisk
{
public:
    explicit FakeDisk(const QString &separator = QStringLiteral("/"))
        : m_separator(separator)
    {
    }

    struct File
    {
        qint64 length = 1000;
        double width = 480; // twips, once shown
        double height = 480; // twips, once shown
        bool readable = true; // false: the view cannot decode it
    };

    void addDrive(const QString &root, bool readable = true);
    void setDriveReadable(const QString &root, bool readable);
    bool isDrive(const QString &path) const;
    bool driveReadable(const QString &root) const;
    // The drive that holds `path`: the longest drive root it lies under.
    QString driveOf(const QString &path) const;

    // Creates the folder (empty when no names are given) with default files.
    void addFolder(const QString &folder, const QStringList &names = {});
    void removeFolder(const QString &folder);
    bool folderExists(const QString &folder) const;

    void addFile(const QString &path) { addFile(path, File {}); }
    void addFile(const QString &path, const File &file);
    bool fileExists(const QString &path) const;
    File file(const QString &path) const;
    File &fileRef(const QString &path);
    void removeFile(const QString &path);
    // Moves the file; the target folder must exist and the name be free.
    void renameFile(const QString &oldPath, const QString &newPath);

    // Every name in the folder, in storage order.
    QStringList names(const QString &folder) const;
    // What the file list shows, by the same rules: the names ImageNames
    // lists, in the list order.
    QStringList gifNames(const QString &folder) const;

    // The path with '/' separators, none doubled or trailing but at a root
    // ("/", "c:/").
    QString clean(const QString &path) const;
    QString folderOf(const QString &path) const;
    QString nameOf(const QString &path) const;
    // A clean path as the system writes it.
    QString native(const QString &cleanPath) const;

private:
    struct Drive
    {
        QString text; // as the drive list shows it
        bool readable = true;
    };

    QString m_separator;
    QMap<QString, Drive> m_drives; // by clean root
    QMap<QString, QMap<QString, File>> m_folders;
};
