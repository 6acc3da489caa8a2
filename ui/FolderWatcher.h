// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QElapsedTimer>
#include <QFileSystemWatcher>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include <functional>

// Tells when the folders on show change on disk, and the file on show. A
// burst of changes (a copy of thousands of files) comes out as a steady
// trickle of single reports, spaced so that re-reading never takes more than a
// small share of the event loop, and never so far apart that a change waits
// more than a second.
// A shown folder the system refuses to watch (its limit of watches reached)
// is looked at every PollInterval while the window is on screen, and so is
// the file on show. On Windows, where a watch keeps a handle open on the
// folder that stops others from renaming or removing it or any folder above
// it, nothing is put under the system's watch: the shown folders and the file
// are looked at every LookInterval while the window is on screen, and no
// handle stays open between looks; a change there waits up to LookInterval
// more before it is reported.
class FolderWatcher : public QObject
{
    Q_OBJECT

public:
    // The least time between a change and its report, and the most.
    static constexpr int FirstDelay = 100;
    static constexpr int LongestDelay = 700;
    static constexpr int PollInterval = 2000;
    static constexpr int LookInterval = 1000;

    // Puts the folders under the system's watch and returns those it refused,
    // as QFileSystemWatcher::addPaths does; a test stands in for it to play
    // a system whose watches are used up.
    using AddWatches
        = std::function<QStringList(QFileSystemWatcher &watcher, const QStringList &folders)>;

    // `parent` is the window whose being on screen allows the polling.
    explicit FolderWatcher(QObject *parent = nullptr, AddWatches addWatches = {});

    // The folders to follow from now on (paths in any form); the folders
    // above them are watched for their going away.
    void watch(const QStringList &folders);
    // The file to follow from now on (empty: none), as it is now: any later
    // change to what is at that path is reported, whichever way it was made.
    void watchFile(const QString &path);

signals:
    // Emitted from the event loop; the time its receivers take spaces the
    // next one.
    void changed();
    // The file followed is no longer what it was: rewritten, replaced,
    // truncated, made unreadable or gone. After changed() when both come in
    // one report, and only if the file is still the one followed then.
    void fileChanged();

private:
    void changeSeen(const QString &folder);
    void noteChange();
    void report();
    void poll();
    // Following by looks alone: from now on the shown folders and the file.
    void lookInTurns(const QStringList &shownBefore);
    void keepLooking(const QStringList &shownBefore);
    // What a look at the shown folders finds, to be told apart from the last.
    QStringList lookAtShown() const;
    // What the file's entry says now, to be told apart from an earlier look.
    QString lookAtFile() const;
    void watchFileAgain();

    AddWatches m_addWatches;
    QFileSystemWatcher m_watcher;
    QStringList m_shown;
    bool m_folderChanged = false;
    QString m_file;
    QString m_fileLook;
    QTimer m_delay;
    // How long the last report's receivers ran.
    qint64 m_lastReportCost = 0;
    QTimer m_poll;
    QStringList m_lastLook;
    bool m_pollingSaid = false;
};
