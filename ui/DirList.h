// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "DriveMemory.h"

#include <QListWidget>

class FolderNames;
class PendingGifs;

// The directory list in the classic style: the folders from the root down to
// the current one, shown open and indented, then the current folder's
// sub-folders. A double-click or Enter on an entry opens it.
class DirList : public QListWidget
{
    Q_OBJECT

public:
    // `pendingGifs`, when given, receives the GIFs of each folder read, for
    // the file list that follows within the same event.
    explicit DirList(QWidget *parent = nullptr, PendingGifs *pendingGifs = nullptr);

    QString path() const;
    // Moves to `path`. A drive's mount point given alone moves to the folder
    // last visited on that drive in this run, if any. Throws Failure (path not
    // found, or access error) for a folder that is missing or cannot be read,
    // and then changes nothing. Never emits pathChanged.
    void setPath(const QString &path);

    // Reads the current folder's sub-folders again, keeping the row the user
    // stands on. Throws Failure, changing nothing, for a folder that cannot
    // be read any more. Emits nothing.
    void refresh();

signals:
    // The user opened another folder (not emitted for setPath).
    void pathChanged();
    // The user opened an entry that cannot be read; the list stayed as it was.
    void openFailed(int number, const QString &description);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    friend class DirListDelegate;

    // The folder shown: `cleanPath` (from FolderReader::cleanPath) and its
    // sub-folders, already read.
    void fill(const QString &cleanPath, const FolderNames &subFolders);
    QStringList textsFor(const QStringList &ancestors, const FolderNames &subFolders) const;
    // Reads the sub-folders of `cleanPath`, setting its GIFs aside.
    FolderNames read(const QString &cleanPath, const QString &shownPath);
    void visit(const QString &cleanPath);
    void open(int row);
    int depth(int row) const;
    bool isAncestor(int row) const { return row < m_ancestors.size(); }

    QString m_path; // clean, '/' separators
    QStringList m_ancestors; // clean paths from the root down to m_path
    DriveMemory m_driveMemory;
    PendingGifs *m_pendingGifs;
};
