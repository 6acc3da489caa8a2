// SPDX-License-Identifier: GPL-3.0-or-later

#include "FolderWatcher.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace {

QStringList withAncestors(const QStringList &folders)
{
    QStringList all;
    for (const QString &folder : folders) {
        QDir dir(folder);
        for (;;) {
            if (!all.contains(dir.path()))
                all << dir.path();
            if (dir.isRoot() || !dir.cdUp())
                break;
        }
    }
    return all;
}

} // namespace

FolderWatcher::FolderWatcher(QObject *parent)
    : QObject(parent)
{
    m_delay.setSingleShot(true);
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, &FolderWatcher::changeSeen);
    connect(&m_delay, &QTimer::timeout, this, &FolderWatcher::report);
}

void FolderWatcher::watch(const QStringList &folders)
{
    m_shown.clear();
    for (const QString &folder : folders) {
        if (folder.isEmpty())
            continue;
        const QString clean = QDir::cleanPath(QDir::fromNativeSeparators(folder));
        if (!m_shown.contains(clean))
            m_shown << clean;
    }
    const QStringList wanted = withAncestors(m_shown);
    const QStringList current = m_watcher.directories();
    QStringList stale;
    for (const QString &folder : current) {
        if (!wanted.contains(folder))
            stale << folder;
    }
    if (!stale.isEmpty())
        m_watcher.removePaths(stale);
    // The system forgets a folder once it is removed; one made again under
    // that name is added here as a new one.
    QStringList added;
    for (const QString &folder : wanted) {
        if (!current.contains(folder))
            added << folder;
    }
    if (!added.isEmpty())
        m_watcher.addPaths(added);
}

// A folder renamed, or removed with the folder that holds it, says nothing
// itself: only the folders above it see it go.
void FolderWatcher::changeSeen(const QString &folder)
{
    if (m_shown.contains(folder)) {
        noteChange();
        return;
    }
    for (const QString &shown : std::as_const(m_shown)) {
        if (!QFileInfo(shown).isDir()) {
            noteChange();
            return;
        }
    }
}

QStringList FolderWatcher::watched() const
{
    return m_watcher.directories();
}

// Not restarted by later changes: a copy that goes on for minutes still shows
// its files as it goes.
void FolderWatcher::noteChange()
{
    if (m_delay.isActive())
        return;
    // Re-reading a big folder takes time; leave the loop at least four times
    // that for painting and the user.
    const qint64 wait = std::clamp<qint64>(4 * m_lastReportCost, FirstDelay, LongestDelay);
    m_delay.start(int(wait));
}

void FolderWatcher::report()
{
    // A box or a menu is up: what it was opened on must not move under it.
    // The change is reported once it is closed.
    if (QApplication::activeModalWidget() || QApplication::activePopupWidget()) {
        m_delay.start(FirstDelay);
        return;
    }
    QElapsedTimer cost;
    cost.start();
    emit changed();
    m_lastReportCost = cost.elapsed();
}
