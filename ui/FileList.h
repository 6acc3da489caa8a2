// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QListView>

class FileListModel;
class PendingGifs;

// The file list: the names of a folder's files matching "*.gif" in any case,
// dot files hidden, sorted by name ignoring case. Listing reads only names and
// types, so a folder of 100,000 files fills at once.
class FileList : public QListView
{
    Q_OBJECT

public:
    // `pendingGifs`, when given, is where the directory list sets aside the
    // GIFs of the folder it read, which setPath then takes.
    explicit FileList(QWidget *parent = nullptr, PendingGifs *pendingGifs = nullptr);

    QString path() const;
    // Re-reads `folder` and leaves no selection. Throws Failure for a folder
    // that cannot be read, and then changes nothing. Emits nothing.
    void setPath(const QString &folder);
    void refresh();
    // Reads the folder again, keeping the selected file selected by name and
    // the list where it was scrolled. Emits nothing. When the selected name
    // is gone, leaves no selection and returns the index just after the
    // nearest entry before it that is still listed (0 when none is); else -1.
    // Throws Failure, changing nothing, for a folder that cannot be read.
    // The GIFs the directory list set aside in the same event, when it has
    // just refreshed the same folder, stand for a reading.
    int reread();

    QString fileName() const; // empty with no selection
    int listIndex() const; // -1 for none
    // Selects the entry (or nothing for -1) and scrolls to it. Emits nothing.
    void setListIndex(int index);
    int listCount() const;
    QString fileNameAt(int index) const;
    // The entry that holds exactly this name, or -1.
    int rowOf(const QString &name) const;
    // Where the selected entry stands in the viewport; invalid with none.
    QRect selectedEntryRect() const;

signals:
    // The user selected an entry (click, arrow keys...), not for setListIndex.
    void selectionMade();
    void entryDoubleClicked();
    // Any mouse button pressed on the list, by its MouseButton number; the
    // right button never changes the selection.
    void mouseButtonPressed(int button);
    // The left button pressed on an entry moved far enough to start a drag.
    void dragStarted();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    QItemSelectionModel::SelectionFlags selectionCommand(
        const QModelIndex &index, const QEvent *event = nullptr) const override;

private:
    // `fromDisk`: not from the GIFs the directory list set aside.
    void load(const QString &cleanPath, const QString &shownPath, bool fromDisk = false);
    void userSelectionChanged();

    FileListModel *m_model;
    PendingGifs *m_pendingGifs;
    QString m_path; // clean, '/' separators
    // Set while code changes the selection, whose signals are then not the user's.
    bool m_quiet = false;
    int m_reportedIndex = -1;
    QPoint m_pressPosition;
    bool m_pressedOnEntry = false;
};
