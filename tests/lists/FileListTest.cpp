// SPDX-License-Identifier: GPL-3.0-or-later

#include "FileList.h"
#include "DirList.h"

#include "Failure.h"
#include "FolderReader.h"
#include "ListsFixture.h"
#include "PathFailures.h"
#include "PendingGifs.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#endif
#ifdef Q_OS_WIN
#include <windows.h>
#endif

using namespace ListsFixture;

namespace {

// Compares path() with this form, since the list reports folders with the platform's separators.
QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

#ifdef Q_OS_WIN
// QString stores UTF-16, and wchar_t is 16 bits on Windows, so the buffer can go straight to the W
// functions. The pointer lives only as long as the string passed in. A temporary lasts until the
// end of the full expression, which covers the Win32 call.
const wchar_t *wide(const QString &path)
{
    return reinterpret_cast<const wchar_t *>(path.utf16());
}
#endif

} // namespace

// init builds a fresh sandbox folder, list and spies before each test, and cleanup destroys them
// after it. Tests can therefore rely on the same five listed GIFs every time.
class FileListTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void listsOnlyTheFoldersGifsByNameIgnoringCase();
    void emptyFolderGivesEmptyList();
    void setPathLeavesNoSelectionAndEmitsNothing();
    void setPathNormalisesTheFolder_data();
    void setPathNormalisesTheFolder();
    void setPathFailureChangesNothing_data();
    void setPathFailureChangesNothing();
    void setListIndexSelectsSilently();
    void setListIndexOutOfRangeThrows_data();
    void setListIndexOutOfRangeThrows();
    void leftClickReportsPressThenSelection();
    void keysChangeTheSelection_data();
    void keysChangeTheSelection();
    void otherButtonsKeepTheSelection_data();
    void otherButtonsKeepTheSelection();
    void doubleClickOnAnEntryOnly();
    void ctrlNeverClearsTheSelection();
    void dragFromAnEntryIsReportedNotSwept();
    void ctrlCLeavesTheClipboardAlone();
    void namesThatReorderShowEscaped();
    void refreshRereadsTheFolder();
    void rereadKeepsTheSelectionByName_data();
    void rereadKeepsTheSelectionByName();
    void rereadOfAFolderGoneChangesNothing();
    void readingABigFolderSaysItIsStillAtIt();
    void folderPastTheOldPathLimitIsRead();
    void namesTheSystemCannotCarryAreLeftOut();
    void followingTheDirectoryListGivesTheSameNames();
    void namesSetAsideDoNotOutliveTheEvent_data();
    void namesSetAsideDoNotOutliveTheEvent();

private:
    QString folder() const { return m_sandbox->path(); }
    QStringList names() const;
    void showList();
    QPoint rowCentre(int row) const;

    // The order of the members does not matter for destruction, because cleanup resets them
    // explicitly in an order that suits it.
    std::unique_ptr<QTemporaryDir> m_sandbox;
    // This is shared between m_list and any DirList a test builds, so directory reads can hand
    // their GIF names over to the file list.
    std::unique_ptr<PendingGifs> m_pendingGifs;
    std::unique_ptr<FileList> m_list;
    std::unique_ptr<QSignalSpy> m_selections;
    std::unique_ptr<QSignalSpy> m_doubleClicks;
    std::unique_ptr<QSignalSpy> m_presses;
};

void FileListTest::init()
{
    // Of the plain files only A.GIF, b.gif, c.Gif and Été.gif should show. The others test what is
    // excluded: another extension, a leading dot, no extension, ".gif" not at the end, and a
    // folder named x.gif.
    m_sandbox = makeSandbox(false);
    QVERIFY(m_sandbox);
    const QString f = folder();
    for (const char *name : { "b.gif", "A.GIF", "c.Gif", "d.png", ".hidden.gif", "gif", "e.gif.png",
             "Été.gif", "nogif" })
        QVERIFY(makeFile(f + u'/' + QString::fromUtf8(name)));
    QVERIFY(makeFolder(f + QStringLiteral("/x.gif")));
#ifdef Q_OS_WIN
    // A second name of a GIF is listed like the GIF.
    const QString linked = native(f + QStringLiteral("/link.gif"));
    // link.gif is a second name of b.gif and must be listed as a GIF of its own.
    QVERIFY(CreateHardLinkW(wide(linked), wide(native(f + QStringLiteral("/b.gif"))), nullptr));
    // What Explorer hides is hidden here too, whatever the name.
    const struct
    {
        const char *name;
        DWORD attribute;
    } marked[]
        = { { "caché.gif", FILE_ATTRIBUTE_HIDDEN }, { "système.gif", FILE_ATTRIBUTE_SYSTEM } };
    for (const auto &file : marked) {
        const QString path = native(f + u'/' + QString::fromUtf8(file.name));
        QVERIFY(makeFile(path));
        QVERIFY(SetFileAttributesW(wide(path), file.attribute));
    }
#else
    // A link to a GIF is listed like the GIF; a dangling one is not.
    QVERIFY(QFile::link(f + QStringLiteral("/b.gif"), f + QStringLiteral("/link.gif")));
    // dangling.gif points at a file that does not exist, so it must not be listed.
    QVERIFY(QFile::link(f + QStringLiteral("/gone.gif"), f + QStringLiteral("/dangling.gif")));
#endif

    m_pendingGifs = std::make_unique<PendingGifs>();
    // The list keeps the PendingGifs pointer. This is why cleanup destroys the list before the
    // PendingGifs.
    m_list = std::make_unique<FileList>(nullptr, m_pendingGifs.get());
    m_list->setPath(f);
    // The spies are created after the first setPath, so each test starts with every count at zero.
    m_selections = std::make_unique<QSignalSpy>(m_list.get(), &FileList::selectionMade);
    m_doubleClicks = std::make_unique<QSignalSpy>(m_list.get(), &FileList::entryDoubleClicked);
    m_presses = std::make_unique<QSignalSpy>(m_list.get(), &FileList::mouseButtonPressed);
}

// Spies go before the list they watch, the list before the PendingGifs it points at, and the
// sandbox last so the files outlive everything that reads them.
void FileListTest::cleanup()
{
    m_selections.reset();
    m_doubleClicks.reset();
    m_presses.reset();
    m_list.reset();
    m_pendingGifs.reset();
    m_sandbox.reset();
}

// This returns the displayed text, which can differ from fileName() when a name is shown escaped.
QStringList FileListTest::names() const
{
    QStringList result;
    for (int row = 0; row < m_list->model()->rowCount(); ++row)
        result << m_list->model()->index(row, 0).data().toString();
    return result;
}

void FileListTest::showList()
{
    // The fixed 200×300 size puts the point (10, 290), used by several tests, below the last of
    // the five rows.
    m_list->resize(200, 300);
    m_list->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_list.get()));
}

QPoint FileListTest::rowCentre(int row) const
{
    return m_list->visualRect(m_list->model()->index(row, 0)).center();
}

void FileListTest::listsOnlyTheFoldersGifsByNameIgnoringCase()
{
    // The names sort without regard to case, so "A.GIF" comes before "b.gif". link.gif takes the
    // fourth place.
    const QStringList expected
        = { "A.GIF", "b.gif", "c.Gif", "link.gif", QString::fromUtf8("Été.gif") };
    QCOMPARE(names(), expected);
    QCOMPARE(m_list->listCount(), expected.size());
    QCOMPARE(m_list->path(), native(folder()));
}

void FileListTest::emptyFolderGivesEmptyList()
{
    QVERIFY(makeFolder(folder() + QStringLiteral("/empty")));
    m_list->setPath(folder() + QStringLiteral("/empty"));
    QCOMPARE(m_list->listCount(), 0);
    QCOMPARE(m_list->listIndex(), -1);
    QCOMPARE(m_list->fileName(), QString());
}

void FileListTest::setPathLeavesNoSelectionAndEmitsNothing()
{
    QVERIFY(makeFolder(folder() + QStringLiteral("/other")));
    QVERIFY(makeFile(folder() + QStringLiteral("/other/z.gif")));
    // Row 2 exists here but not in the one-entry folder. The selection must be dropped rather than
    // clamped, and it must not come back on return.
    m_list->setListIndex(2);

    m_list->setPath(folder() + QStringLiteral("/other"));
    QCOMPARE(m_list->listIndex(), -1);
    QCOMPARE(m_list->fileName(), QString());
    QCOMPARE(names(), QStringList { "z.gif" });

    // Back to a folder with as many entries as the selection needs.
    m_list->setPath(folder());
    QCOMPARE(m_list->listIndex(), -1);
    QVERIFY(!m_list->selectionModel()->hasSelection());
    QCOMPARE(m_selections->count(), 0);
    QCOMPARE(m_presses->count(), 0);
}

void FileListTest::setPathNormalisesTheFolder_data()
{
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("expected");
    QTest::newRow("trailing separator") << QStringLiteral("%1/") << QStringLiteral("%1");
    QTest::newRow("doubled separators") << QStringLiteral("%1//") << QStringLiteral("%1");
    // x.gif is a real folder in the sandbox, so "x.gif/.." names an existing path that folds back
    // to the sandbox.
    QTest::newRow("dot segments") << QStringLiteral("%1/x.gif/..") << QStringLiteral("%1");
#ifdef Q_OS_WIN
    QTest::newRow("backslashes") << QStringLiteral("%1\\x.gif\\..\\") << QStringLiteral("%1");
    QTest::newRow("drive root") << homeDrive() << homeDrive();
    QTest::newRow("drive root, forward slash") << homeDrive().left(2) + u'/' << homeDrive();
#else
    QTest::newRow("root") << QStringLiteral("/") << QStringLiteral("/");
    QTest::newRow("root doubled") << QStringLiteral("//") << QStringLiteral("/");
#endif
}

void FileListTest::setPathNormalisesTheFolder()
{
    QFETCH(QString, given);
    QFETCH(QString, expected);
    // Only rows containing "%1" get the folder filled in. The root rows stay literal.
    const auto withFolder = [this](const QString &text) {
        return text.contains(QLatin1String("%1")) ? text.arg(folder()) : text;
    };
    m_list->setPath(withFolder(given));
    QCOMPARE(m_list->path(), native(withFolder(expected)));
}

void FileListTest::setPathFailureChangesNothing_data()
{
    // The rows are: a missing folder, a folder under a missing parent, a file given as a folder,
    // and a folder whose permissions are taken away.
    PathFailures::addColumns();
    PathFailures::addNotFound("missing", QStringLiteral("missing"));
    PathFailures::addNotFound("missing parent", QStringLiteral("missing/deeper"));
    PathFailures::addNotFound("a file", QStringLiteral("b.gif"));
    PathFailures::addUnreadable("unreadable", QStringLiteral("closed"));
}

void FileListTest::setPathFailureChangesNothing()
{
    QFETCH(QString, relative);
    QFETCH(bool, needsPermissions);
    if (needsPermissions && !permissionsApply())
        QSKIP("Permissions do not stop this user");
    const QString closed = folder() + QStringLiteral("/closed");
    QVERIFY(makeFolder(closed));
    QVERIFY(makeFile(closed + QStringLiteral("/inside.gif")));

    // b.gif is selected before the failed setPath, so the checks below can show that the selection
    // survived it.
    m_list->setListIndex(1);
    {
        const PathFailures::ClosedFolder closing(closed);
        QVERIFY(closing.isClosed());
        // expectRefusal gets the full target path and a lambda that calls setPath with it.
        PathFailures::expectRefusal(
            folder() + u'/' + relative, [this](const QString &target) { m_list->setPath(target); });
    }
    QCOMPARE(m_list->path(), native(folder()));
    // Five is the number of GIFs init leaves listed.
    QCOMPARE(m_list->listCount(), 5);
    QCOMPARE(m_list->listIndex(), 1);
    QCOMPARE(m_list->fileName(), QStringLiteral("b.gif"));
}

void FileListTest::setListIndexSelectsSilently()
{
    showList();
    m_list->setListIndex(3);
    QCOMPARE(m_list->listIndex(), 3);
    QCOMPARE(m_list->fileName(), QStringLiteral("link.gif"));
    m_list->setListIndex(0);
    QCOMPARE(m_list->fileName(), QStringLiteral("A.GIF"));
    // -1 is accepted and clears the selection. None of these calls counts as a selection made.
    m_list->setListIndex(-1);
    QCOMPARE(m_list->listIndex(), -1);
    QCOMPARE(m_list->fileName(), QString());
    QCOMPARE(m_selections->count(), 0);

    // A user's change after a silent one is still reported.
    m_list->setListIndex(0);
    m_list->setFocus();
    // Silent changes must not block the next one a user makes. Down from row 0 reaches row 1 and
    // is reported once.
    QTest::keyClick(m_list.get(), Qt::Key_Down);
    QCOMPARE(m_list->listIndex(), 1);
    QCOMPARE(m_selections->count(), 1);
}

void FileListTest::setListIndexOutOfRangeThrows_data()
{
    // With five entries the valid range is -1 to 4. The rows are the two values just outside it.
    QTest::addColumn<int>("index");
    QTest::newRow("below -1") << -2;
    QTest::newRow("one past the end") << 5;
}

void FileListTest::setListIndexOutOfRangeThrows()
{
    QFETCH(int, index);
    m_list->setListIndex(2);
    QVERIFY_THROWS_EXCEPTION(Failure, m_list->setListIndex(index));
    // A rejected index leaves the earlier selection of 2 in place.
    QCOMPARE(m_list->listIndex(), 2);
}

void FileListTest::leftClickReportsPressThenSelection()
{
    showList();
    QStringList log;
    // Logging both signals in one list checks their order, not only their counts. Button 1 is the
    // value of Qt::LeftButton.
    connect(m_list.get(), &FileList::mouseButtonPressed, this,
        [&](int button) { log << QStringLiteral("press %1").arg(button); });
    connect(m_list.get(), &FileList::selectionMade, this,
        [&] { log << QStringLiteral("selection %1").arg(m_list->fileName()); });

    QTest::mouseClick(m_list->viewport(), Qt::LeftButton, {}, rowCentre(2));
    QCOMPARE(log, QStringList({ "press 1", "selection c.Gif" }));
    QCOMPARE(m_list->listIndex(), 2);

    // Clicking the selected entry again changes nothing, so nothing is reported.
    log.clear();
    QTest::mouseClick(m_list->viewport(), Qt::LeftButton, {}, rowCentre(2));
    QCOMPARE(log, QStringList({ "press 1" }));
}

void FileListTest::keysChangeTheSelection_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("expected");
    QTest::newRow("down") << 0 << int(Qt::Key_Down) << 1;
    QTest::newRow("up") << 3 << int(Qt::Key_Up) << 2;
    QTest::newRow("end") << 1 << int(Qt::Key_End) << 4;
    QTest::newRow("home") << 4 << int(Qt::Key_Home) << 0;
    // In row order, the first name beginning with L is link.gif at row 3.
    QTest::newRow("letter") << 0 << int(Qt::Key_L) << 3;
}

void FileListTest::keysChangeTheSelection()
{
    QFETCH(int, start);
    QFETCH(int, key);
    QFETCH(int, expected);
    showList();
    m_list->setListIndex(start);
    m_list->setFocus();
    QTest::keyClick(m_list.get(), Qt::Key(key));
    QCOMPARE(m_list->listIndex(), expected);
    // Each key changes the selection once and reports it once.
    QCOMPARE(m_selections->count(), 1);
}

// Pressing on an entry and moving away starts a drag of that entry: the
// selection does not sweep over the entries passed on the way.
void FileListTest::dragFromAnEntryIsReportedNotSwept()
{
    showList();
    QSignalSpy drags(m_list.get(), &FileList::dragStarted);
    QTest::mousePress(m_list->viewport(), Qt::LeftButton, {}, rowCentre(1));
    QCOMPARE(m_list->listIndex(), 1);

    // The move event is built by hand so that it carries the held left button, as a real drag
    // would.
    QMouseEvent move(QEvent::MouseMove, QPointF(rowCentre(3)),
        m_list->viewport()->mapToGlobal(QPointF(rowCentre(3))), Qt::NoButton, Qt::LeftButton,
        Qt::NoModifier);
    QApplication::sendEvent(m_list->viewport(), &move);
    QTest::mouseRelease(m_list->viewport(), Qt::LeftButton, {}, rowCentre(3));

    QCOMPARE(drags.count(), 1);
    QCOMPARE(m_list->listIndex(), 1);
    // The single report comes from the press on row 1. The move over row 3 adds none.
    QCOMPARE(m_selections->count(), 1);
}

// The window puts the file itself on the clipboard for Ctrl+C; the list's
// own copy of the entry's text would replace it.
void FileListTest::ctrlCLeavesTheClipboardAlone()
{
    showList();
    m_list->setListIndex(1);
    m_list->setFocus();
    // A marker goes on the clipboard so that any text the list copied would show up as a change.
    QGuiApplication::clipboard()->setText(QStringLiteral("avant"));

    QTest::keyClick(m_list.get(), Qt::Key_C, Qt::ControlModifier);

    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("avant"));
}

// A name whose marks would reorder it on screen shows them written out; the
// name the commands use is the real one.
void FileListTest::namesThatReorderShowEscaped()
{
    // U+202E is the right-to-left override, which would make the rest of the name display
    // reversed.
    const QString name = QString::fromUtf8("zz\u202Efig.gif");
    QVERIFY(makeFile(folder() + u'/' + name));
    // The file was made after init's read, so a refresh is needed for it to appear.
    m_list->refresh();

    const int row = m_list->rowOf(name);
    QVERIFY(row >= 0);
    QCOMPARE(names().at(row), QStringLiteral("zz<U+202E>fig.gif"));
    m_list->setListIndex(row);
    QCOMPARE(m_list->fileName(), name);
    // rowOf matches real names only. The displayed text finds nothing.
    QCOMPARE(m_list->rowOf(QStringLiteral("zz<U+202E>fig.gif")), -1);
}

void FileListTest::otherButtonsKeepTheSelection_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("number");
    // The number is the int value of the Qt button, which is what mouseButtonPressed carries.
    QTest::newRow("right") << int(Qt::RightButton) << 2;
    QTest::newRow("middle") << int(Qt::MiddleButton) << 4;
}

void FileListTest::otherButtonsKeepTheSelection()
{
    QFETCH(int, button);
    QFETCH(int, number);
    showList();
    m_list->setListIndex(1);

    // The click lands on row 3 with a non-left button. It is reported as a press but moves no
    // selection.
    QTest::mouseClick(m_list->viewport(), Qt::MouseButton(button), {}, rowCentre(3));
    QCOMPARE(m_presses->count(), 1);
    QCOMPARE(m_presses->first().first().toInt(), number);
    QCOMPARE(m_list->listIndex(), 1);
    QCOMPARE(m_selections->count(), 0);

    // A left press below the last entry is reported and keeps the selection too.
    QTest::mouseClick(m_list->viewport(), Qt::LeftButton, {}, QPoint(10, 290));
    QCOMPARE(m_presses->count(), 2);
    QCOMPARE(m_presses->last().first().toInt(), 1);
    QCOMPARE(m_list->listIndex(), 1);
    QCOMPARE(m_selections->count(), 0);
}

void FileListTest::ctrlNeverClearsTheSelection()
{
    showList();
    m_list->setListIndex(1);

    // A Ctrl-click or Ctrl+Space on the selected row would toggle it off in a multi-selection
    // view. Here row 1 must stay selected.
    QTest::mouseClick(m_list->viewport(), Qt::LeftButton, Qt::ControlModifier, rowCentre(1));
    QCOMPARE(m_list->listIndex(), 1);
    QTest::keyClick(m_list.get(), Qt::Key_Space, Qt::ControlModifier);
    QCOMPARE(m_list->listIndex(), 1);
    QCOMPARE(m_list->fileName(), QStringLiteral("b.gif"));

    // A Ctrl-click on another row still selects it, and that is the one reported change.
    QTest::mouseClick(m_list->viewport(), Qt::LeftButton, Qt::ControlModifier, rowCentre(2));
    QCOMPARE(m_list->listIndex(), 2);
    QCOMPARE(m_selections->count(), 1);
}

void FileListTest::doubleClickOnAnEntryOnly()
{
    showList();
    // A real double-click: the first click selects, the second opens.
    QTest::mouseClick(m_list->viewport(), Qt::LeftButton, {}, rowCentre(1));
    QTest::mouseDClick(m_list->viewport(), Qt::LeftButton, {}, rowCentre(1));
    QCOMPARE(m_doubleClicks->count(), 1);
    QCOMPARE(m_list->listIndex(), 1);

    // A double-click on the empty space below the rows must not count.
    QTest::mouseDClick(m_list->viewport(), Qt::LeftButton, {}, QPoint(10, 290));
    QCOMPARE(m_doubleClicks->count(), 1);
}

// A name that is not valid in the file-name encoding would be shown as the
// name of another file, one that a delete or rename would then reach.
void FileListTest::namesTheSystemCannotCarryAreLeftOut()
{
#ifdef Q_OS_UNIX
    // The name is made with open() on raw bytes, because QFile would encode a QString name
    // instead.
    const QByteArray undecodable = QFile::encodeName(folder()) + "/bad\xff.gif";
    QFile raw;
    QVERIFY(raw.open(::open(undecodable.constData(), O_CREAT | O_WRONLY, 0644),
        QIODevice::WriteOnly, QFile::AutoCloseHandle));
    raw.close();
    // U+FFFD is the replacement character, which is what a lossy decode would show. A real file
    // carries this name, so a listed undecodable name would duplicate it.
    const QString lookAlike = QStringLiteral("bad\uFFFD.gif");
    QVERIFY(makeFile(folder() + u'/' + lookAlike));

    m_list->refresh();

    QCOMPARE(names().count(lookAlike), 1);
    // The count is the five GIFs plus the look-alike, with no entry for the raw name.
    QCOMPARE(m_list->listCount(), 6);
#else
    QSKIP("File names are always Unicode here");
#endif
}

void FileListTest::refreshRereadsTheFolder()
{
    // The selection is made before the folder changes, so the check below can show that refresh
    // drops it instead of carrying it over.
    m_list->setListIndex(2);
    QVERIFY(QFile::remove(folder() + QStringLiteral("/A.GIF")));
    QVERIFY(makeFile(folder() + QStringLiteral("/0.gif")));

    m_list->refresh();
    QCOMPARE(names(),
        QStringList({ "0.gif", "b.gif", "c.Gif", "link.gif", QString::fromUtf8("Été.gif") }));
    QCOMPARE(m_list->listIndex(), -1);
    QCOMPARE(m_list->path(), native(folder()));
    QCOMPARE(m_selections->count(), 0);
}

void FileListTest::rereadKeepsTheSelectionByName_data()
{
    QTest::addColumn<int>("selected");
    QTest::addColumn<QStringList>("added");
    QTest::addColumn<QStringList>("removed");
    QTest::addColumn<QString>("nowSelected");
    // lost is the value reread returns. It is -1 whenever the selection survives or there was
    // none. For "selected removed", A.GIF and b.gif still stand before where c.Gif was, and 2 is
    // expected. With b.gif also gone it is 1, and with nothing before it, 0.
    QTest::addColumn<int>("lost");

    // Listed: A.GIF, b.gif, c.Gif, link.gif, Été.gif
    const QStringList none;
    QTest::newRow("unchanged") << 2 << none << none << "c.Gif" << -1;
    QTest::newRow("added before") << 2 << QStringList { "0.gif", "B2.gif" } << none << "c.Gif"
                                  << -1;
    QTest::newRow("another removed") << 2 << none << QStringList { "A.GIF" } << "c.Gif" << -1;
    QTest::newRow("selected removed") << 2 << none << QStringList { "c.Gif" } << QString() << 2;
    QTest::newRow("selected and the one before removed")
        << 2 << QStringList { "bb.gif" } << QStringList { "b.gif", "c.Gif" } << QString() << 1;
    QTest::newRow("first removed") << 0 << none << QStringList { "A.GIF" } << QString() << 0;
    QTest::newRow("nothing selected") << -1 << QStringList { "0.gif" } << none << QString() << -1;
}

// The selected file keeps its selection wherever it now stands, silently; a
// lost one says where the nearest earlier entry is.
void FileListTest::rereadKeepsTheSelectionByName()
{
    QFETCH(int, selected);
    QFETCH(QStringList, added);
    QFETCH(QStringList, removed);
    QFETCH(QString, nowSelected);
    QFETCH(int, lost);

    showList();
    m_list->setListIndex(selected);
    for (const QString &name : added)
        QVERIFY(makeFile(folder() + u'/' + name));
    for (const QString &name : removed)
        QVERIFY(QFile::remove(folder() + u'/' + name));

    // The files are changed behind the list's back, and then reread brings the list up to date.
    QCOMPARE(m_list->reread(), lost);
    QCOMPARE(m_list->fileName(), nowSelected);
    QCOMPARE(m_list->listIndex(), nowSelected.isEmpty() ? -1 : int(names().indexOf(nowSelected)));
    QCOMPARE(m_selections->count(), 0);
    // The rows are the folder's, as a fresh read gives them.
    const QStringList afterReread = names();
    // A full refresh serves as the reference for the rows reread produced.
    m_list->refresh();
    QCOMPARE(afterReread, names());
}

void FileListTest::rereadOfAFolderGoneChangesNothing()
{
    m_list->setListIndex(1);
    const QStringList before = names();
    QVERIFY(QDir(folder()).removeRecursively());
    // With the folder deleted, reread must throw and leave the rows and the selection as they
    // were.
    QVERIFY_THROWS_EXCEPTION(Failure, m_list->reread());
    QCOMPARE(names(), before);
    QCOMPARE(m_list->fileName(), QStringLiteral("b.gif"));
}

namespace {
// This counts callback calls. A plain global function is used so it can be passed by address, and
// it is reset before each read.
int stillReadingCalls = 0;
void countStillReading()
{
    ++stillReadingCalls;
}
} // namespace

// A read that holds the window for long must say so as it goes, not only
// when it is over: that is when the wait cursor can show.
void FileListTest::readingABigFolderSaysItIsStillAtIt()
{
    const QString big = folder() + QStringLiteral("/big");
    QVERIFY(makeFolder(big));
    // With 5000 entries the read is long enough that at least five progress calls are expected.
    for (int i = 0; i < 5000; ++i)
        QVERIFY(makeFile(big + QStringLiteral("/f%1.gif").arg(i)));

    stillReadingCalls = 0;
    const FolderNames names
        = FolderReader::read(big, FolderReader::GifFiles, big, nullptr, &countStillReading);
    QCOMPARE(names.count(), 5000);
    QVERIFY2(stillReadingCalls >= 5, qPrintable(QString::number(stillReadingCalls)));

    stillReadingCalls = 0;
    FolderReader::read(folder(), FolderReader::GifFiles, folder(), nullptr, &countStillReading);
    QCOMPARE(stillReadingCalls, 1); // a small folder: once, before sorting
}

// Windows kept paths under 260 characters unless they are written in their
// \\?\ form; a folder deeper than that is listed all the same.
void FileListTest::folderPastTheOldPathLimitIsRead()
{
    QString deep = folder();
    // Each pass appends a segment numbered by the current length, which keeps every name distinct.
    // The loop stops once the path reaches 300 characters.
    while (deep.size() < 300)
        deep += QStringLiteral("/dossier profond %1").arg(deep.size());
    QVERIFY(makeFolder(deep));
    QVERIFY(makeFile(deep + QString::fromUtf8("/très loin.gif")));
    QVERIFY(makeFile(deep + QStringLiteral("/autre.gif")));

    m_list->setPath(deep);
    QCOMPARE(m_list->path(), native(deep));
    QCOMPARE(names(), QStringList({ "autre.gif", QString::fromUtf8("très loin.gif") }));
    DirList dirs;
    // The directory list must accept the same deep path and report it in native form.
    dirs.setPath(deep);
    QCOMPARE(dirs.path(), native(deep));
}

void FileListTest::followingTheDirectoryListGivesTheSameNames()
{
    // The directory list reads the folder first and sets its GIFs aside for
    // the file list: the same rules must hold for them.
    const QStringList fromDisk = names();
    PendingGifs pendingGifs;
    FileList list(nullptr, &pendingGifs);
    // The two share the test's PendingGifs, so the file list takes the names that dirs set aside.
    DirList dirs(nullptr, &pendingGifs);
    dirs.setPath(folder());
    list.setPath(folder());
    QStringList taken;
    for (int row = 0; row < list.listCount(); ++row)
        taken << list.model()->index(row, 0).data().toString();
    QCOMPARE(taken, fromDisk);
    QCOMPARE(list.listIndex(), -1);
}

void FileListTest::namesSetAsideDoNotOutliveTheEvent_data()
{
    QTest::addColumn<bool>("backToTheEventLoop");
    QTest::addColumn<bool>("byRefresh");
    QTest::addColumn<bool>("newFileShown");
    QTest::newRow("next event, setPath") << true << false << true;
    // refresh always rereads the folder, so a file created after the directory list's read still
    // shows.
    QTest::newRow("same event, refresh") << false << true << true;
    // The one pass over the folder: the directory list's reading is taken.
    QTest::newRow("same event, setPath") << false << false << false;
}

void FileListTest::namesSetAsideDoNotOutliveTheEvent()
{
    QFETCH(bool, backToTheEventLoop);
    QFETCH(bool, byRefresh);
    QFETCH(bool, newFileShown);
    // A directory read on the fixture's PendingGifs sets the folder's GIF names aside for m_list.
    DirList dirs(nullptr, m_pendingGifs.get());
    dirs.setPath(folder());
    if (backToTheEventLoop)
        QCoreApplication::processEvents();
    QVERIFY(makeFile(folder() + QStringLiteral("/new.gif")));
    if (byRefresh)
        m_list->refresh();
    else
        m_list->setPath(folder());
    // new.gif shows only when the file list read the folder itself, instead of taking the
    // set-aside names.
    QCOMPARE(names().contains(QStringLiteral("new.gif")), newFileShown);
}

QTEST_MAIN(FileListTest)
#include "FileListTest.moc"
