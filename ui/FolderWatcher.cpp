// SPDX-License-Identifier: GPL-3.0-or-later

#include "FolderWatcher.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QWidget>

#include <algorithm>

namespace {

// On Windows a change watch is a handle kept open on the folder, and an open
// handle stops other programs from renaming or removing that folder and every
// folder above it. There the shown folders and the file are looked at in
// turns instead: each look opens and closes what it reads.
#ifdef Q_OS_WIN
constexpr bool LooksOnly = true;
#else
constexpr bool LooksOnly = false;
#endif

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

// With the system's watches used up, Qt complains once per folder or file at
// every try, which is every re-read: the watcher says it once in its own
// words instead. Qt's line is its own "inotify_add_watch(PATH) failed:
// (REASON)", given as a critical message.
bool isWatchRefusal(QtMsgType type, const QString &text)
{
    return type == QtCriticalMsg && text.startsWith(QLatin1String("inotify_add_watch("))
        && text.contains(QLatin1String(") failed: ("));
}

QtMessageHandler qtHandler = nullptr;

void withoutWatchWarnings(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (!isWatchRefusal(type, text))
        qtHandler(type, context, text);
}

QStringList addToSystemWatch(QFileSystemWatcher &watcher, const QStringList &folders)
{
    qtHandler = qInstallMessageHandler(withoutWatchWarnings);
    const QStringList refused = watcher.addPaths(folders);
    qInstallMessageHandler(qtHandler);
    return refused;
}

// Once the user has been told, for the rest of the run: the shown file's own
// watch, and any other, is refused as often.
QtMessageHandler handlerBeforeSaid = nullptr;

void withoutWatchRefusals(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (!isWatchRefusal(type, text))
        handlerBeforeSaid(type, context, text);
}

void silenceWatchRefusals()
{
    static const bool installed = [] {
        handlerBeforeSaid = qInstallMessageHandler(withoutWatchRefusals);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace

FolderWatcher::FolderWatcher(QObject *parent, AddWatches addWatches)
    : QObject(parent)
    , m_addWatches(addWatches ? std::move(addWatches) : AddWatches(addToSystemWatch))
{
    m_delay.setSingleShot(true);
    m_poll.setInterval(LooksOnly ? LookInterval : PollInterval);
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, &FolderWatcher::changeSeen);
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, this, &FolderWatcher::noteChange);
    connect(&m_delay, &QTimer::timeout, this, &FolderWatcher::report);
    connect(&m_poll, &QTimer::timeout, this, &FolderWatcher::poll);
}

void FolderWatcher::watch(const QStringList &folders)
{
    const QStringList shownBefore = m_shown;
    m_shown.clear();
    for (const QString &folder : folders) {
        if (folder.isEmpty())
            continue;
        const QString clean = QDir::cleanPath(QDir::fromNativeSeparators(folder));
        if (!m_shown.contains(clean))
            m_shown << clean;
    }
    if (LooksOnly) {
        lookInTurns(shownBefore);
        return;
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
        m_addWatches(m_watcher, added);

    const QStringList systemWatched = m_watcher.directories();
    bool unwatched = false;
    for (const QString &shown : std::as_const(m_shown))
        unwatched = unwatched || (!systemWatched.contains(shown) && QFileInfo(shown).isDir());
    if (!unwatched) {
        m_poll.stop();
        return;
    }
    keepLooking(shownBefore);
    if (!m_pollingSaid) {
        m_pollingSaid = true;
        qWarning("vimbrel : le système ne suit plus de nouveaux dossiers (limite de surveillance "
                 "atteinte) ; le dossier affiché est relu toutes les %d secondes.",
            PollInterval / 1000);
        silenceWatchRefusals();
    }
}

void FolderWatcher::lookInTurns(const QStringList &shownBefore)
{
    if (m_shown.isEmpty() && m_file.isEmpty()) {
        m_poll.stop();
        return;
    }
    keepLooking(shownBefore);
}

void FolderWatcher::keepLooking(const QStringList &shownBefore)
{
    // Looked at again only for other folders: the look that found the change
    // this follows is older than the read, so a later change is still new.
    if (!m_poll.isActive() || m_shown != shownBefore)
        m_lastLook = lookAtShown();
    if (!m_poll.isActive())
        m_poll.start();
}

// A folder's times change with each name added, removed or renamed in it.
QStringList FolderWatcher::lookAtShown() const
{
    QStringList look;
    for (const QString &shown : m_shown) {
        const QFileInfo info(shown);
        look << (info.isDir() ? QStringLiteral("%1 %2")
                                    .arg(info.lastModified().toMSecsSinceEpoch())
                                    .arg(info.metadataChangeTime().toMSecsSinceEpoch())
                              : QString());
    }
    return look;
}

void FolderWatcher::poll()
{
    const auto *window = qobject_cast<const QWidget *>(parent());
    if (window && (!window->isVisible() || window->window()->isMinimized()))
        return;
    const QStringList look = lookAtShown();
    if (look != m_lastLook) {
        m_lastLook = look;
        m_folderChanged = true;
        noteChange();
    } else if (lookAtFile() != m_fileLook) {
        noteChange();
    }
}

void FolderWatcher::watchFile(const QString &path)
{
    m_file = path;
    m_fileLook = lookAtFile();
    if (LooksOnly)
        lookInTurns(m_shown);
    else
        watchFileAgain();
}

// The system follows a file, not a name: once another file is renamed over
// it, or it is removed and made again, the watch is put on what the name now
// holds.
void FolderWatcher::watchFileAgain()
{
    const QStringList files = m_watcher.files();
    if (!files.isEmpty())
        m_watcher.removePaths(files);
    if (!m_file.isEmpty() && QFileInfo::exists(m_file))
        m_watcher.addPath(m_file);
}

// Rewritten in place, the file keeps its name and may keep its size but not
// its time of change; replaced by a rename, it comes with its own times; its
// rights change the time of its last status change.
QString FolderWatcher::lookAtFile() const
{
    if (m_file.isEmpty())
        return QString();
    const QFileInfo info(m_file);
    if (!info.exists())
        return QStringLiteral("gone");
    return QStringLiteral("%1 %2 %3 %4 %5")
        .arg(info.isFile())
        .arg(info.isReadable())
        .arg(info.size())
        .arg(info.lastModified().toMSecsSinceEpoch())
        .arg(info.metadataChangeTime().toMSecsSinceEpoch());
}

// A folder renamed, or removed with the folder that holds it, says nothing
// itself: only the folders above it see it go.
void FolderWatcher::changeSeen(const QString &folder)
{
    if (m_shown.contains(folder)) {
        m_folderChanged = true;
        noteChange();
        return;
    }
    for (const QString &shown : std::as_const(m_shown)) {
        if (!QFileInfo(shown).isDir()) {
            m_folderChanged = true;
            noteChange();
            return;
        }
    }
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
    if (m_folderChanged) {
        m_folderChanged = false;
        emit changed();
    }
    // Looked at after the folders' report: it may have followed another
    // file since, or found this one gone with its folder.
    const QString look = lookAtFile();
    if (look != m_fileLook) {
        m_fileLook = look;
        if (!LooksOnly)
            watchFileAgain();
        emit fileChanged();
    }
    m_lastReportCost = cost.elapsed();
}
