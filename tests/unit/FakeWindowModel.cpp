// SPDX-License-Identifier: GPL-3.0-or-later

#include "FakeWindowModel.h"

#include "Failure.h"
#include "FakeDisk.h"

// Holds the disk by reference, so the disk must outlive the model. In the rig, the disk is
// declared first.
FakeWindowModel::FakeWindowModel(FakeDisk &disk)
    : m_disk(disk)
{
}

WindowEvents &FakeWindowModel::events()
{
    // Every event goes through here, so raising one before setEvents asserts in a debug build.
    Q_ASSERT(m_events);
    return *m_events;
}

// Sets both lists without raising any event, and with no file selected.
void FakeWindowModel::placeLists(const QString &drive, const QString &dirPath)
{
    m_drive = drive;
    m_dirPath = dirPath;
    m_driveMemory.visit(drive, dirPath);
    m_filePath = dirPath;
    m_files = m_disk.gifNames(dirPath);
    m_listIndex = -1;
}

// Closing the real window unloads it at once, which runs the shut-down.
void FakeWindowModel::closeWindow()
{
    ++m_closeCount;
    events().form1Unload();
}

void FakeWindowModel::setDrive(const QString &drive)
{
    // Checks before changing anything, so a refused drive leaves m_drive as it was.
    if (!m_disk.isDrive(drive) || !m_disk.driveReadable(drive))
        throw Failure::deviceUnavailable(drive);
    m_drive = drive;
    events().drive1Change();
}

QString FakeWindowModel::driveOf(const QString &path) const
{
    return m_disk.driveOf(path);
}

void FakeWindowModel::setDirPath(const QString &path)
{
    QString target = path;
    // A drive root is replaced by the folder m_driveMemory holds for that drive, when it holds
    // one. Other paths are used as given.
    const QString last = m_disk.isDrive(path) ? m_driveMemory.lastVisited(path) : QString();
    if (!last.isEmpty())
        target = last;
    const QString drive = m_disk.driveOf(target);
    // The drive is checked before the folder. An unreadable drive reports the drive, and a path on
    // no drive reports the path itself.
    if (drive.isEmpty() || !m_disk.driveReadable(drive))
        throw Failure::deviceUnavailable(drive.isEmpty() ? path : drive);
    if (!m_disk.folderExists(target))
        throw Failure::pathNotFound(target);
    m_dirPath = target;
    m_driveMemory.visit(drive, target);
    events().dir1Change();
}

void FakeWindowModel::checkFolder(const QString &folder) const
{
    const QString drive = m_disk.driveOf(folder);
    if (drive.isEmpty() || !m_disk.driveReadable(drive))
        throw Failure::deviceUnavailable(drive);
    if (!m_disk.folderExists(folder))
        throw Failure::pathNotFound(folder);
}

void FakeWindowModel::refreshDirs()
{
    checkFolder(m_dirPath);
}

// The selection follows its name, and a lost one leaves the place of the
// nearest earlier entry still listed, as the real list does.
int FakeWindowModel::rereadFiles()
{
    checkFolder(m_filePath);
    // The old list and the selected name are read before m_files is replaced, since fileName reads
    // from m_files.
    const QStringList old = m_files;
    const QString selected = fileName();
    m_files = m_disk.gifNames(m_filePath);
    // Returns -1 when nothing was selected or the name is still listed, with the index moved to
    // it. Otherwise it returns a place. From [a, b, c] with b selected and b gone, a is found at
    // 0, so the place is 1. It is 0 when no earlier entry survives, and m_listIndex stays -1.
    if (selected.isEmpty())
        return -1;
    m_listIndex = static_cast<int>(m_files.indexOf(selected));
    if (m_listIndex >= 0)
        return -1;
    for (int i = static_cast<int>(old.indexOf(selected)) - 1; i >= 0; --i) {
        const int now = static_cast<int>(m_files.indexOf(old.at(i)));
        if (now >= 0)
            return now + 1;
    }
    return 0;
}

void FakeWindowModel::readFolder(const QString &folder)
{
    checkFolder(folder);
    m_filePath = folder;
    m_files = m_disk.gifNames(folder);
    // Unlike rereadFiles, a fresh read drops the selection.
    m_listIndex = -1;
}

void FakeWindowModel::setFilePath(const QString &folder)
{
    readFolder(folder);
}

void FakeWindowModel::refreshFiles()
{
    readFolder(m_filePath);
}

QString FakeWindowModel::fileName() const
{
    return m_listIndex >= 0 ? m_files.at(m_listIndex) : QString();
}

void FakeWindowModel::setListIndex(int index)
{
    // -1 is allowed and means no selection. An index out of range is also recorded, so cleanup
    // fails the test even if the throw is caught.
    if (index < -1 || index >= m_files.size()) {
        m_errors.append(
            QStringLiteral("setListIndex(%1) with %2 entries").arg(index).arg(m_files.size()));
        throw Failure::invalidPropertyValue();
    }
    m_listIndex = index;
    ++m_listIndexSetCount;
    events().file1Click();
}

void FakeWindowModel::setText1(const QString &text)
{
    // A maximum length of 0 or less means no limit.
    m_text1 = m_text1MaxLength > 0 ? text.left(m_text1MaxLength) : text;
}

void FakeWindowModel::setGifPath(const QString &path)
{
    m_gifPath = path;
    ++m_gifLoadCount;
    // An empty path or a missing file is shown as an unreadable GIF of size 0.
    const bool exists = !path.isEmpty() && m_disk.fileExists(path);
    const FakeDisk::File file = exists ? m_disk.file(path) : FakeDisk::File();
    m_gifReadable = exists && file.readable;
    m_gifWidth = m_gifReadable ? file.width : 0;
    m_gifHeight = m_gifReadable ? file.height : 0;
    // As the real view: each GIF starts playing at x1 from its first frame.
    m_gifPaused = false;
    m_gifEnded = false;
    m_gifSpeed = 1.0;
    m_gifFrame = 1;
}

// Playing a GIF that ended starts it again from its first frame.
void FakeWindowModel::setGifPaused(bool paused)
{
    if (!paused && m_gifEnded) {
        m_gifEnded = false;
        m_gifFrame = 1;
    }
    m_gifPaused = paused;
}

// Stepping pauses, and goes round the pass either way.
void FakeWindowModel::stepGif(int direction)
{
    m_gifPaused = true;
    // With 10 frames, frame 1 stepped by -1 gives (0 - 1 + 10) % 10 + 1 = 10, and frame 10 stepped
    // by +1 gives 1. Adding m_gifFrames keeps the left operand from going negative. m_gifFrames
    // must be above 0.
    m_gifFrame = (m_gifFrame - 1 + direction + m_gifFrames) % m_gifFrames + 1;
}

void FakeWindowModel::setPanelText(int panel, const QString &text)
{
    // Only panels 1 to 3 exist. Any other is recorded as an error rather than thrown.
    if (panel < 1 || panel > 3) {
        m_errors.append(QStringLiteral("setPanelText(%1)").arg(panel));
        return;
    }
    m_panels.insert(panel, text);
}

// The drive list raises its change only when the drive really changes.
void FakeWindowModel::userPickDrive(const QString &drive)
{
    if (drive == m_drive)
        return;
    m_drive = drive;
    events().drive1Change();
}

void FakeWindowModel::userOpenFolder(const QString &path)
{
    // Unlike setDirPath, nothing is checked; the user picks from what the list shows.
    m_dirPath = path;
    m_driveMemory.visit(m_disk.driveOf(path), path);
    events().dir1Change();
}

void FakeWindowModel::userOpenFolderThatFails(const QString &path)
{
    Q_ASSERT(!m_disk.folderExists(path));
    events().dir1OpenFailed(Failure::pathNotFound(path));
}

void FakeWindowModel::userClickFile(int index)
{
    // An index out of range is the test's own error, so it asserts instead of being recorded.
    Q_ASSERT(index >= 0 && index < m_files.size());
    m_listIndex = index;
    events().file1Click();
}

void FakeWindowModel::userDoubleClickFile(int index)
{
    // The click event is raised before the double-click event.
    userClickFile(index);
    events().file1DoubleClick();
}

void FakeWindowModel::setFrame2Size(double width, double height)
{
    // Only stored; no event is raised.
    m_frameWidth = width;
    m_frameHeight = height;
}
