// SPDX-License-Identifier: GPL-3.0-or-later

#include "DriveList.h"
#include "DirList.h"
#include "Drives.h"

#include "Failure.h"
#include "ListsFixture.h"

#include <QAbstractItemView>
#include <QSignalSpy>
#include <QTest>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

using namespace ListsFixture;

// QtTest runs each private slot as a test, and each slot ending in _data supplies rows that its
// same-named test reads with QFETCH. The tests run against the real drives of the machine.
class DriveListTest : public QObject
{
    Q_OBJECT

private slots:
    void keepsOnlyVolumesAUserBrowses_data();
    void keepsOnlyVolumesAUserBrowses();
    void listsTheRootFirstAndOnlyRealFileSystems();
    void listsEveryDriveLetterAsTheSystemWritesIt();
    void setDriveSelectsWithoutSignal_data();
    void setDriveSelectsWithoutSignal();
    void setDriveRejectsWhatIsNoDrive_data();
    void setDriveRejectsWhatIsNoDrive();
    void choosingADriveLeadsToItsLastFolder();
    void pickingTheChosenDriveSaysNothing();
    void pickingAnotherDriveSaysSo();

private:
    void pickAsUser(DriveList &drives, const QString &drive);
};

// The mount point decides as much as the type does. Overlay is kept at "/" but dropped under a
// container path. The type vfat is kept under /media but dropped at /boot/efi. The "/bootleg" row
// shows that "/boot" must match as a whole path component, not as a text prefix.
void DriveListTest::keepsOnlyVolumesAUserBrowses_data()
{
    QTest::addColumn<QByteArray>("type");
    QTest::addColumn<QString>("mountPoint");
    QTest::addColumn<bool>("kept");
    QTest::newRow("root") << QByteArray("ext4") << "/" << true;
    QTest::newRow("container root") << QByteArray("overlay") << "/" << true;
    QTest::newRow("home") << QByteArray("btrfs") << "/home" << true;
    QTest::newRow("usb key") << QByteArray("vfat") << "/media/anna/KEY" << true;
    QTest::newRow("desktop media") << QByteArray("exfat") << "/run/media/anna/CARD" << true;
    QTest::newRow("network share") << QByteArray("nfs4") << "/mnt/share" << true;
    QTest::newRow("proc") << QByteArray("proc") << "/proc" << false;
    QTest::newRow("sysfs") << QByteArray("sysfs") << "/sys" << false;
    QTest::newRow("cgroup") << QByteArray("cgroup2") << "/sys/fs/cgroup" << false;
    QTest::newRow("tmp in memory") << QByteArray("tmpfs") << "/tmp" << false;
    QTest::newRow("devices") << QByteArray("devtmpfs") << "/dev" << false;
    QTest::newRow("container layer")
        << QByteArray("overlay") << "/var/lib/docker/overlay2/1/merged" << false;
    QTest::newRow("snap") << QByteArray("squashfs") << "/snap/core/1" << false;
    QTest::newRow("efi partition") << QByteArray("vfat") << "/boot/efi" << false;
    QTest::newRow("boot") << QByteArray("ext4") << "/boot" << false;
    QTest::newRow("runtime folder") << QByteArray("fuse.portal") << "/run/user/1000/doc" << false;
    QTest::newRow("something under run") << QByteArray("ext4") << "/run/other" << false;
    QTest::newRow("not /bootleg") << QByteArray("ext4") << "/bootleg" << true;
}

// Only the mount point and type are given, so this checks the filter on its own, without the
// drives this machine actually has mounted.
void DriveListTest::keepsOnlyVolumesAUserBrowses()
{
#ifdef Q_OS_WIN
    QSKIP("Mount points and file system types are Unix facts: Windows has drive letters");
#else
    QFETCH(QByteArray, type);
    QFETCH(QString, mountPoint);
    QFETCH(bool, kept);
    QCOMPARE(Drives::isUserVolume(type, mountPoint), kept);
#endif
}

// The test builds a DriveList from the mounted volumes. It checks that the root comes first, that
// no entry is repeated, and that each entry is a valid, ready volume whose root path is exactly
// the listed text.
void DriveListTest::listsTheRootFirstAndOnlyRealFileSystems()
{
#ifdef Q_OS_WIN
    QSKIP("Mount points and pseudo file systems are Unix facts: Windows has drive letters");
#endif
    const DriveList drives;
    QVERIFY(drives.count() >= 1);
    QCOMPARE(drives.itemText(0), QStringLiteral("/"));
    QStringList seen;
    for (int i = 0; i < drives.count(); ++i) {
        const QString drive = drives.itemText(i);
        QVERIFY2(!seen.contains(drive), qPrintable(drive));
        seen << drive;
        const QStorageInfo volume(drive);
        QVERIFY2(volume.isValid() && volume.isReady(), qPrintable(drive));
        QCOMPARE(volume.rootPath(), drive);
        // The root is exempt from the pseudo-type check because a container's "/" can be overlay,
        // which the filter keeps.
        if (drive != QLatin1String("/")) {
            for (const char *pseudo : { "proc", "sysfs", "tmpfs", "devtmpfs", "devpts", "cgroup",
                     "cgroup2", "overlay", "squashfs" })
                QVERIFY2(volume.fileSystemType() != pseudo, qPrintable(drive));
        }
    }
    // This machine's own pseudo file systems are mounted, and none is offered.
    QVERIFY(!seen.contains(QStringLiteral("/proc")));
    QVERIFY(!seen.contains(QStringLiteral("/sys")));
    QVERIFY(!seen.contains(QStringLiteral("/dev")));
}

// Every letter the system has, a medium in it or not, in letter order and
// written as the system writes its roots.
void DriveListTest::listsEveryDriveLetterAsTheSystemWritesIt()
{
#ifndef Q_OS_WIN
    QSKIP("Drive letters are a Windows fact");
#else
    // There are 26 letters, each written as "X:\" plus its null, which makes 4 characters each,
    // and one more for the final null. A result at or above the buffer size means the buffer was
    // too small and the call returned the size it needs, so the check rejects that case.
    wchar_t buffer[26 * 4 + 1] = {};
    const DWORD length = GetLogicalDriveStringsW(DWORD(std::size(buffer)), buffer);
    QVERIFY(length > 0 && length < std::size(buffer));
    // The roots one after the other, each ending in a null.
    const QStringList roots
        = QString::fromWCharArray(buffer, int(length)).split(QChar(0), Qt::SkipEmptyParts);
    // Upper-casing and then sorting fixes the expected form and order: capital letters in
    // alphabetical order.
    QStringList expected;
    for (const QString &root : roots)
        expected << root.toUpper();
    expected.sort();
    // The sandbox's drive must be among the roots, or the later tests that select homeDrive()
    // would fail for the wrong reason.
    QVERIFY(expected.contains(homeDrive()));

    const DriveList drives;
    QStringList listed;
    for (int i = 0; i < drives.count(); ++i)
        listed << drives.itemText(i);
    QCOMPARE(listed, expected);
#endif
}

// Each row is a different spelling of the sandbox's drive. setDrive must map every one of them to
// the exact text homeDrive() gives.
void DriveListTest::setDriveSelectsWithoutSignal_data()
{
    QTest::addColumn<QString>("given");
#ifdef Q_OS_WIN
    // Any way a user or an old setting writes the drive of the sandbox.
    const QString letter = homeDrive().left(1);
    QTest::newRow("as listed") << homeDrive();
    QTest::newRow("lower case") << letter.toLower() + QStringLiteral(":\\");
    QTest::newRow("without separator") << letter.toLower() + QStringLiteral(":");
    QTest::newRow("forward slash") << letter + QStringLiteral(":/");
    QTest::newRow("separator doubled") << letter + QStringLiteral(":\\\\");
#else
    QTest::newRow("root") << "/";
    QTest::newRow("root doubled") << "//";
#endif
}

// setDrive is the program's own choice. It must select and normalise the drive, but driveChanged
// is reserved for picks the user makes.
void DriveListTest::setDriveSelectsWithoutSignal()
{
    QFETCH(QString, given);
    DriveList drives;
    QSignalSpy changes(&drives, &DriveList::driveChanged);
    drives.setDrive(given);
    QCOMPARE(drives.drive(), homeDrive());
    QCOMPARE(drives.currentText(), homeDrive());
    QCOMPARE(changes.count(), 0);
}

// "%1" stands for the sandbox folder and is filled in by the test.
void DriveListTest::setDriveRejectsWhatIsNoDrive_data()
{
    QTest::addColumn<QString>("drive");
#ifdef Q_OS_WIN
    QString unused;
    const DWORD letters = GetLogicalDrives();
    // GetLogicalDrives sets bit i for the letter 'A' + i. Here bit 25 is Z, and the scan goes from
    // Z down and stops at the first letter that is not present.
    for (int i = 25; i >= 0 && unused.isEmpty(); --i) {
        if (!(letters & (DWORD(1) << i)))
            unused = QChar(u'A' + i) + QStringLiteral(":\\");
    }
    QTest::newRow("a letter the system does not have") << unused;
    QTest::newRow("a folder, not a drive") << "%1";
    QTest::newRow("a network share") << "\\\\nul-serveur\\partage";
#else
    QTest::newRow("nothing mounted there") << "/no/such/mount";
    QTest::newRow("a folder, not a mount point") << "%1";
    QTest::newRow("pseudo file system") << "/proc";
#endif
    QTest::newRow("empty") << "";
}

void DriveListTest::setDriveRejectsWhatIsNoDrive()
{
    QFETCH(QString, drive);
    // makeSandbox(false) is called only so that the "%1" row can point at a real folder.
    const auto sandbox = makeSandbox(false);
    QVERIFY(sandbox);
    if (drive.contains(QLatin1String("%1")))
        drive = drive.arg(sandbox->path());

    DriveList drives;
    // A known selection is set first, so the checks below can prove that a rejected drive leaves
    // the selection untouched.
    drives.setDrive(homeDrive());
    // The count is kept to show that a refused drive is not added as a new entry.
    const int count = drives.count();
    QSignalSpy changes(&drives, &DriveList::driveChanged);
    try {
        drives.setDrive(drive);
        QFAIL("setDrive did not throw");
    } catch (const Failure &failure) {
        QCOMPARE(failure.number(), int(Failure::DeviceUnavailable));
        // The number and the text of the Failure are both checked, and the text must end with the
        // drive exactly as it was given.
        QCOMPARE(failure.description(), QStringLiteral("Lecteur non disponible : ") + drive);
    }
    QCOMPARE(drives.drive(), homeDrive());
    QCOMPARE(drives.count(), count);
    QCOMPARE(changes.count(), 0);
}

// This goes through the popup the way a user would: open it, move the current row, confirm with
// Return, and wait for it to close. QTRY_VERIFY polls because the popup shows and hides through
// the event loop.
void DriveListTest::pickAsUser(DriveList &drives, const QString &drive)
{
    drives.showPopup();
    QAbstractItemView *view = drives.view();
    QTRY_VERIFY(view->isVisible());
    const int row = drives.findText(drive);
    // A drive that is not listed fails here, before any key is sent to a wrong row.
    QVERIFY(row >= 0);
    view->setCurrentIndex(view->model()->index(row, 0));
    QTest::keyClick(view, Qt::Key_Return);
    QTRY_VERIFY(!view->isVisible());
}

// The directory list, given a drive, goes back to the folder last visited on
// it, or to its root when there is none or it is gone.
void DriveListTest::choosingADriveLeadsToItsLastFolder()
{
    // When makeSandbox(true) gives nothing, the test is skipped rather than failed.
    const auto sandbox = makeSandbox(true);
    if (!sandbox)
        QSKIP("No writable folder on the root drive");
    const QString visited = sandbox->path() + QStringLiteral("/one/two");
    QVERIFY(makeFolder(visited));

    DriveList drives;
    DirList dirs;
    const QSignalSpy changes(&drives, &DriveList::driveChanged);
    QVERIFY(makeFolder(sandbox->path() + QStringLiteral("/other")));
    // This does what the window does: choose the drive, then hand the drive's text to the
    // directory list, which decides whether to go to the root or to a remembered folder.
    const auto chooseRoot = [&] {
        drives.setDrive(homeDrive());
        dirs.setPath(drives.drive());
    };

    // No visit yet in this run: the drive leads to its root.
    chooseRoot();
    QCOMPARE(dirs.path(), homeDrive());

    // Visits go one, visited, other, visited. The last visit before choosing the drive is
    // therefore "visited", even though "other" came after an earlier visit to it.
    dirs.setPath(sandbox->path() + QStringLiteral("/one"));
    dirs.setPath(visited);
    dirs.setPath(sandbox->path() + QStringLiteral("/other"));
    dirs.setPath(visited);
    chooseRoot();
    QCOMPARE(dirs.path(), QDir::toNativeSeparators(visited));
    // Both choices went through setDrive, which never emits driveChanged.
    QCOMPARE(changes.count(), 0);

    // The last folder is gone: the drive leads to its root again.
    QVERIFY(QDir(visited).removeRecursively());
    chooseRoot();
    QCOMPARE(dirs.path(), homeDrive());
}

// The user's pick is a change only when it is another drive: picking the
// drive already chosen must not send the lists back to it.
void DriveListTest::pickingTheChosenDriveSaysNothing()
{
    DriveList drives;
    drives.setDrive(homeDrive());
    const QSignalSpy changes(&drives, &DriveList::driveChanged);
    drives.show();
    QVERIFY(QTest::qWaitForWindowExposed(&drives));

    pickAsUser(drives, homeDrive());
    QCOMPARE(changes.count(), 0);
    QCOMPARE(drives.drive(), homeDrive());
}

// The change comes once the new drive is the list's, and picking the former
// one again is a change too.
void DriveListTest::pickingAnotherDriveSaysSo()
{
    DriveList drives;
    drives.setDrive(homeDrive());
    // The test needs a second listed drive to pick. On a machine with a single drive it is
    // skipped.
    if (drives.count() < 2)
        QSKIP("Only one drive here: no other to pick");
    QString driveAtSignal;
    // The lambda reads drive() while the signal is being sent. This records whether the new drive
    // is already in place when listeners hear about the change.
    connect(&drives, &DriveList::driveChanged, this, [&] { driveAtSignal = drives.drive(); });
    const QSignalSpy changes(&drives, &DriveList::driveChanged);
    drives.show();
    QVERIFY(QTest::qWaitForWindowExposed(&drives));

    // This takes the first entry that is not the home drive: row 1 when row 0 is the home drive,
    // and row 0 otherwise.
    const QString otherDrive = drives.itemText(drives.itemText(0) == homeDrive() ? 1 : 0);
    pickAsUser(drives, otherDrive);
    QCOMPARE(changes.count(), 1);
    QCOMPARE(driveAtSignal, otherDrive);
    // Going back to the former drive after another was picked counts as a second change.
    pickAsUser(drives, homeDrive());
    QCOMPARE(changes.count(), 2);
    QCOMPARE(driveAtSignal, homeDrive());
}

QTEST_MAIN(DriveListTest)
#include "DriveListTest.moc"
