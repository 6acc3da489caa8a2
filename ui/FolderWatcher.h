// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QElapsedTimer>
#include <QFileSystemWatcher>
#include <QObject>
#include <QStringList>
#include <QTimer>

// Tells when the folders on show change on disk. A burst of changes (a copy
// of thousands of files) comes out as a steady trickle of single reports,
// spaced so that re-reading never takes more than a small share of the event
// loop, and never so far apart that a change waits more than a second.
class FolderWatcher : public QObject
{
    Q_OBJECT

public:
    // The least time between a change and its report, and the most.
    static constexpr int FirstDelay = 100;
    static constexpr int LongestDelay = 700;

    explicit FolderWatcher(QObject *parent = nullptr);

    // The folders to follow from now on (paths in any form); the folders
    // above them are watched for their going away.
    void watch(const QStringList &folders);
    QStringList watched() const;

signals:
    // Emitted from the event loop; the time its receivers take spaces the
    // next one.
    void changed();

private:
    void changeSeen(const QString &folder);
    void noteChange();
    void report();

    QFileSystemWatcher m_watcher;
    QStringList m_shown;
    QTimer m_delay;
    // How long the last report's receivers ran.
    qint64 m_lastReportCost = 0;
};
