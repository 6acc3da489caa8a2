// SPDX-License-Identifier: GPL-3.0-or-later

#include "DirList.h"
#include "FakeDisk.h"
#include "FileList.h"
#include "FolderWatcher.h"
#include "Form1.h"
#include "LiveWindow.h"
#include "ScriptedServices.h"
#include "ViewerController.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {

// The controller as it runs in the program, counting the reports of changes
// it is given.
class CountingController : public ViewerController
{
public:
    using ViewerController::ViewerController;

    void shownFolderChanged() override
    {
        ++reports;
        ViewerController::shownFolderChanged();
    }

    int reports = 0;
};

bool makeFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly);
}

// Every message that gets past the program's own filters, recorded before it
// goes on to the test's output. Installed before any filter of the program's,
// so that those stand in front of it as in front of the error output.
QStringList &messagesPassed()
{
    static QStringList messages;
    return messages;
}

QtMessageHandler testHandler = nullptr;

void recordMessage(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    messagesPassed().append(text);
    testHandler(type, context, text);
}

// Put in the path box after a preview: a second preview would overwrite it.
const QString Untouched = QStringLiteral("(not previewed again)");

// What another program does in the shown folder; false when it could not.
using OutsideChange = std::function<bool(QDir shown)>;

} // namespace

Q_DECLARE_METATYPE(OutsideChange)

// The real window and controller on a real folder that other programs change.
class WatchedFolderTest : public QObject, private LiveWindow<CountingController, ScriptedServices>
{
    Q_OBJECT

private slots:
    void initTestCase() { testHandler = qInstallMessageHandler(recordMessage); }
    void init();
    void cleanup();

    void outsideChangesShowInTheLists_data();
    void outsideChangesShowInTheLists();
    void burstOfCopiesIsReportedInFewReads();
    void vanishedFolderGivesWayToItsParent_data();
    void vanishedFolderGivesWayToItsParent();
    void folderTheSystemWillNotWatchIsPolled();
    void systemRefusalsAreToldOnceInFrench();
    void shownFolderAndItsParentsStayFree();

private:
    QStringList fileNames() const;
    QStringList subFolders() const;
    QString text1() const;
};

void WatchedFolderTest::init()
{
    QVERIFY(makeSandbox());
    QVERIFY(QDir().mkpath(folder() + QStringLiteral("/sub")));
    for (const char *name : { "a.gif", "c.gif", "e.gif" })
        QVERIFY(makeFile(folder() + u'/' + QLatin1String(name)));

    openWindow(1);
    QCOMPARE(text1(), QDir::toNativeSeparators(folder() + QStringLiteral("/c.gif")));
    m_form->setText1(Untouched);
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
}

void WatchedFolderTest::cleanup()
{
    closeWindow();
}

QStringList WatchedFolderTest::fileNames() const
{
    const auto *list = m_form->findChild<FileList *>(QStringLiteral("File1"));
    QStringList names;
    for (int row = 0; row < list->model()->rowCount(); ++row)
        names << list->model()->index(row, 0).data().toString();
    return names;
}

// The rows after the current folder's own.
QStringList WatchedFolderTest::subFolders() const
{
    const auto *list = m_form->findChild<DirList *>(QStringLiteral("Dir1"));
    QStringList names;
    bool below = false;
    for (int row = 0; row < list->count(); ++row) {
        if (below)
            names << list->item(row)->text();
        below = below || list->item(row)->text() == QLatin1String("shown");
    }
    return names;
}

QString WatchedFolderTest::text1() const
{
    return m_form->findChild<QLineEdit *>(QStringLiteral("Text1"))->text();
}

void WatchedFolderTest::outsideChangesShowInTheLists_data()
{
    QTest::addColumn<OutsideChange>("change");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("dirs");
    QTest::addColumn<QString>("selected");
    QTest::addColumn<bool>("previewedAgain");

    const QStringList sub { QStringLiteral("sub") };
    QTest::newRow("GIF added") << OutsideChange([](QDir shown) {
        return makeFile(shown.filePath(QStringLiteral("b.gif")));
    }) << QStringList { "a.gif", "b.gif", "c.gif", "e.gif" }
                               << sub << "c.gif" << false;
    QTest::newRow("another GIF removed")
        << OutsideChange([](QDir shown) { return shown.remove(QStringLiteral("a.gif")); })
        << QStringList { "c.gif", "e.gif" } << sub << "c.gif" << false;
    QTest::newRow("selected GIF removed")
        << OutsideChange([](QDir shown) { return shown.remove(QStringLiteral("c.gif")); })
        << QStringList { "a.gif", "e.gif" } << sub << "a.gif" << true;
    QTest::newRow("selected GIF renamed") << OutsideChange([](QDir shown) {
        return shown.rename(QStringLiteral("c.gif"), QStringLiteral("z.gif"));
    }) << QStringList { "a.gif", "e.gif", "z.gif" }
                                          << sub << "a.gif" << true;
    QTest::newRow("another GIF renamed") << OutsideChange([](QDir shown) {
        return shown.rename(QStringLiteral("e.gif"), QStringLiteral("b.gif"));
    }) << QStringList { "a.gif", "b.gif", "c.gif" }
                                         << sub << "c.gif" << false;
    QTest::newRow("sub-folder added")
        << OutsideChange([](QDir shown) { return shown.mkdir(QStringLiteral("new")); })
        << QStringList { "a.gif", "c.gif", "e.gif" } << QStringList { "new", "sub" } << "c.gif"
        << false;
    QTest::newRow("sub-folder removed")
        << OutsideChange([](QDir shown) { return shown.rmdir(QStringLiteral("sub")); })
        << QStringList { "a.gif", "c.gif", "e.gif" } << QStringList() << "c.gif" << false;
}

// What another program does shows in the lists without any action; the
// selected file keeps its selection and its running preview, and only a
// selection that lost its file moves to the entry before it, previewed.
void WatchedFolderTest::outsideChangesShowInTheLists()
{
    QFETCH(OutsideChange, change);
    QFETCH(QStringList, files);
    QFETCH(QStringList, dirs);
    QFETCH(QString, selected);
    QFETCH(bool, previewedAgain);

    QVERIFY(change(QDir(folder())));

    QTRY_COMPARE(fileNames(), files);
    QTRY_COMPARE(subFolders(), dirs);
    QCOMPARE(m_form->fileName(), selected);
    QCOMPARE(
        text1(), previewedAgain ? QDir::toNativeSeparators(folder() + u'/' + selected) : Untouched);
}

// Thousands of files arriving while the window runs come in a handful of
// re-reads, not one per file, and the selection rides through them.
void WatchedFolderTest::burstOfCopiesIsReportedInFewReads()
{
    const int copies = 3000;
    std::atomic<bool> written { false };
    std::thread copier([&] {
        for (int i = 0; i < copies; ++i)
            makeFile(folder() + QStringLiteral("/burst%1.gif").arg(i, 5, 10, QLatin1Char('0')));
        written = true;
    });
    QTRY_VERIFY_WITH_TIMEOUT(written && m_form->listCount() == copies + 3, 30000);
    copier.join();

    QVERIFY2(m_controller->reports < copies / 30,
        qPrintable(
            QStringLiteral("%1 re-reads for %2 files").arg(m_controller->reports).arg(copies)));
    QCOMPARE(m_form->fileName(), QStringLiteral("c.gif"));
    QCOMPARE(text1(), Untouched);
}

void WatchedFolderTest::vanishedFolderGivesWayToItsParent_data()
{
    QTest::addColumn<bool>("renamed");
    QTest::newRow("removed") << false;
    QTest::newRow("renamed") << true;
}

// No box: the folder went away under the user, who did nothing wrong.
void WatchedFolderTest::vanishedFolderGivesWayToItsParent()
{
    QFETCH(bool, renamed);
    const QString sub = folder() + QStringLiteral("/sub");
    const QString deep = sub + QStringLiteral("/deeper");
    QVERIFY(QDir().mkpath(deep));
    QVERIFY(makeFile(deep + QStringLiteral("/x.gif")));
    m_form->setDirPath(deep);
    QCOMPARE(m_form->listCount(), 1);

    if (renamed) {
        QVERIFY(QDir().rename(sub, folder() + QStringLiteral("/elsewhere")));
    } else {
        // Nothing the window holds keeps the folder from going at once.
        QVERIFY(QDir(sub).removeRecursively());
    }

    QTRY_COMPARE(m_form->dirPath(), QDir::toNativeSeparators(folder()));
    QCOMPARE(fileNames(), QStringList({ "a.gif", "c.gif", "e.gif" }));
    QCOMPARE(m_form->listIndex(), -1);
}

// With the system's watches used up, the shown folder is looked at every two
// seconds while the window is on screen, and the user is told once.
void WatchedFolderTest::folderTheSystemWillNotWatchIsPolled()
{
#ifdef Q_OS_WIN
    QSKIP("Windows puts no folder under the system's watch: every folder is looked at");
#endif
    const auto refuseAll = [](QFileSystemWatcher &, const QStringList &folders) { return folders; };
    FolderWatcher watcher(m_form.get(), refuseAll);
    QSignalSpy changes(&watcher, &FolderWatcher::changed);
    QTest::ignoreMessage(QtWarningMsg,
        QRegularExpression(QStringLiteral("^vimbrel : .*limite de surveillance atteinte.*2 "
                                          "secondes\\.$")));
    QTest::failOnWarning(QRegularExpression(QStringLiteral("^vimbrel : ")));

    watcher.watch({ folder() });
    // Each re-read asks again; the user has been told already.
    watcher.watch({ folder() });
    QVERIFY(makeFile(folder() + QStringLiteral("/b.gif")));
    QVERIFY(changes.wait(3 * FolderWatcher::PollInterval));
    QCOMPARE(changes.size(), 1);

    // Off screen, nothing is looked at; back on it, what changed meanwhile shows.
    m_form->hide();
    QVERIFY(QFile::remove(folder() + QStringLiteral("/b.gif")));
    QVERIFY(!changes.wait(2 * FolderWatcher::PollInterval));
    m_form->show();
    QVERIFY(changes.wait(3 * FolderWatcher::PollInterval));
    QCOMPARE(changes.size(), 2);
}

// Qt's own line for each watch the system refuses ("inotify_add_watch(...)
// failed") would come at every re-read: once the user has been told, none of
// them reaches the error output, for folders or for the file on show. A
// folder or file this user cannot read is refused as when the watches are
// used up, which a test cannot do to the machine.
void WatchedFolderTest::systemRefusalsAreToldOnceInFrench()
{
#ifndef Q_OS_LINUX
    QSKIP("Qt says these lines for inotify alone");
#else
    if (::geteuid() == 0)
        QSKIP("permission bits do not stop root (the run-as-user test covers this)");
    const QString locked = folder() + QStringLiteral("/sub");
    const QString secret = folder() + QStringLiteral("/a.gif");
    QVERIFY(QFile::setPermissions(locked, QFile::Permissions()));
    QVERIFY(QFile::setPermissions(secret, QFile::Permissions()));
    FolderWatcher watcher(m_form.get());
    messagesPassed().clear();

    watcher.watch({ locked });
    watcher.watchFile(secret);
    watcher.watch({ locked });
    watcher.watchFile(secret);

    QVERIFY(QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const QStringList told = messagesPassed().filter(QStringLiteral("limite de surveillance"));
    QCOMPARE(told.size(), 1);
    QCOMPARE(messagesPassed().filter(QStringLiteral("inotify")), QStringList());
#endif
}

// Whether nothing else holds the folder open: on Windows an open handle, even
// one that lets others read, write and delete, stops the folder and every
// folder above it from being renamed or removed.
static bool nobodyHolds(const QString &folder)
{
#ifdef Q_OS_WIN
    const HANDLE alone
        = CreateFileW(reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(folder).utf16()),
            GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (alone == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle(alone);
    return true;
#else
    Q_UNUSED(folder);
    return true;
#endif
}

// While the window follows the shown folder and its GIF, no handle stays open
// on the folder or on those above it, and a change there still shows.
void WatchedFolderTest::shownFolderAndItsParentsStayFree()
{
#ifndef Q_OS_WIN
    QSKIP("A watch holds a folder against renaming and removal on Windows only");
#endif
    const QString deep = folder() + QStringLiteral("/sub/deeper");
    QVERIFY(QDir().mkpath(deep));
    QVERIFY(makeFile(deep + QStringLiteral("/x.gif")));
    m_form->setDirPath(deep);
    m_form->setListIndex(0);
    QCOMPARE(m_form->fileName(), QStringLiteral("x.gif"));

    for (QDir dir(deep); dir.path() != QDir(m_sandbox->path()).path(); dir.cdUp())
        QVERIFY2(nobodyHolds(dir.path()), qPrintable(dir.path()));
    QVERIFY(makeFile(deep + QStringLiteral("/y.gif")));
    QTRY_COMPARE(fileNames(), QStringList({ "x.gif", "y.gif" }));
}

QTEST_MAIN(WatchedFolderTest)
#include "WatchedFolderTest.moc"
