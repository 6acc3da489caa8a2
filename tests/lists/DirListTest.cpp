// SPDX-License-Identifier: GPL-3.0-or-later

#include "DirList.h"

#include "Failure.h"
#include "ListsFixture.h"
#include "PathFailures.h"

#include <QSignalSpy>
#include <QTest>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

using namespace ListsFixture;

namespace {

// DirList reports paths with native separators, so expected paths are converted before they are
// compared.
QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// Links are made only where the system lets any user make them.
bool linksAreMade()
{
#ifdef Q_OS_WIN
    return false;
#else
    return true;
#endif
}

} // namespace

// init builds top/current in a fresh sandbox and points a new DirList at it, and cleanup tears the
// fixture down again, so every test starts from the same listing.
class DirListTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void showsAncestorsThenSubFolders();
    void rootShowsItsSubFolders_data();
    void rootShowsItsSubFolders();
    void setPathNormalises_data();
    void setPathNormalises();
    void opensAnEntry_data();
    void opensAnEntry();
    void movingRewritesEveryRow();
    void openingAFolderGoneSinceStays();
    void setPathFailureChangesNothing_data();
    void setPathFailureChangesNothing();

private:
    QString folder() const { return m_sandbox->path(); }
    QStringList texts() const;
    QStringList ancestorTexts(const QString &path) const;
    QStringList currentSubFolders() const;
    void showList();

    // Between init and cleanup all three are set; cleanup resets them in reverse dependency order.
    std::unique_ptr<QTemporaryDir> m_sandbox;
    std::unique_ptr<DirList> m_list;
    std::unique_ptr<QSignalSpy> m_changes;
};

void DirListTest::init()
{
    m_sandbox = makeSandbox(false);
    QVERIFY(m_sandbox);
    const QString current = folder() + QStringLiteral("/top/current");
    // The mixed case and the dotted name check that the listing sorts without regard to case and
    // leaves out ".hidden" (see currentSubFolders).
    for (const char *name : { "Zeta", "alpha", "Beta", ".hidden", "beta2" })
        QVERIFY(makeFolder(current + u'/' + QLatin1String(name)));
    QVERIFY(makeFolder(current + QStringLiteral("/alpha/inner")));
    // A plain file, which must not appear among the sub-folders.
    QVERIFY(makeFile(current + QStringLiteral("/file.gif")));
    if (linksAreMade()) {
        // A link to a folder is a folder to open; links to a file or to nothing are not.
        QVERIFY(QFile::link(current + QStringLiteral("/alpha"), current + QStringLiteral("/link")));
        QVERIFY(QFile::link(
            current + QStringLiteral("/file.gif"), current + QStringLiteral("/filelink")));
        // "gone" is never created, so this link points at nothing.
        QVERIFY(
            QFile::link(current + QStringLiteral("/gone"), current + QStringLiteral("/dangling")));
    }
#ifdef Q_OS_WIN
    // What Explorer hides is hidden here too, whatever the name.
    for (const char *name : { "marqué caché", "marqué système" }) {
        const QString hidden = current + u'/' + QString::fromUtf8(name);
        QVERIFY(makeFolder(hidden));
        // The first name gets the hidden attribute and the second the system attribute; neither
        // appears in currentSubFolders.
        const DWORD attribute
            = QByteArray(name).contains("cach") ? FILE_ATTRIBUTE_HIDDEN : FILE_ATTRIBUTE_SYSTEM;
        QVERIFY(SetFileAttributesW(reinterpret_cast<const wchar_t *>(native(hidden).utf16()),
            FILE_ATTRIBUTE_DIRECTORY | attribute));
    }
#endif

    m_list = std::make_unique<DirList>();
    // The spy is created after this first setPath, so m_changes counts only what a test does.
    m_list->setPath(current);
    // Tests expect setPath to leave this count at 0; only opening an entry by Enter or
    // double-click adds 1.
    m_changes = std::make_unique<QSignalSpy>(m_list.get(), &DirList::pathChanged);
}

void DirListTest::cleanup()
{
    // The spy goes before the list it watches, and the list before the folders it shows.
    m_changes.reset();
    m_list.reset();
    m_sandbox.reset();
}

QStringList DirListTest::texts() const
{
    QStringList result;
    for (int row = 0; row < m_list->count(); ++row)
        result << m_list->item(row)->text();
    return result;
}

// The root as the drive list writes it, then one entry per folder down.
QStringList DirListTest::ancestorTexts(const QString &path) const
{
    // On Unix "/tmp/s/top/current" gives "/", "tmp", "s", "top", "current". On Windows a first
    // part of "c:" becomes "C:\".
    QStringList result = QDir::fromNativeSeparators(path).split(u'/', Qt::SkipEmptyParts);
#ifdef Q_OS_WIN
    result.first() = result.first().toUpper() + u'\\';
#else
    result.prepend(QStringLiteral("/"));
#endif
    return result;
}

// The sub-folders of the fixture's current folder, in list order.
QStringList DirListTest::currentSubFolders() const
{
    // Case-insensitive order. "link" points to alpha and counts as a folder; filelink and dangling
    // do not.
    if (linksAreMade())
        return { "alpha", "Beta", "beta2", "link", "Zeta" };
    return { "alpha", "Beta", "beta2", "Zeta" };
}

// Mouse and key events and visualItemRect need a shown, exposed widget with room for the rows.
void DirListTest::showList()
{
    m_list->resize(200, 400);
    m_list->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_list.get()));
}

void DirListTest::showsAncestorsThenSubFolders()
{
    const QString current = folder() + QStringLiteral("/top/current");
    const QStringList ancestors = ancestorTexts(current);
    QCOMPARE(texts(), ancestors + currentSubFolders());
    QCOMPARE(m_list->path(), native(current));
    // The current row is the folder itself, the last ancestor: with 5 ancestor rows it is row 4.
    QCOMPARE(m_list->currentRow(), ancestors.size() - 1);
    QVERIFY(m_list->currentItem()->isSelected());
    QCOMPARE(m_changes->count(), 0);
}

void DirListTest::rootShowsItsSubFolders_data()
{
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("root");
    QTest::addColumn<QString>("aFolderThere");
#ifdef Q_OS_WIN
    const QString drive = homeDrive();
    const QString windows = QStringLiteral("Windows");
    QTest::newRow("drive root") << drive << drive << windows;
    // A lowercase drive letter with no separator, such as "c:", still gives the drive root.
    QTest::newRow("drive letter alone") << drive.left(2).toLower() << drive << windows;
    QTest::newRow("separator doubled") << drive + u'\\' << drive << windows;
    // Without its letter a root is the current drive's.
    const QString currentDrive = QDir::currentPath().left(1).toUpper() + QStringLiteral(":\\");
    // The current drive's contents are unknown, so an empty aFolderThere skips the content check.
    QTest::newRow("root without its drive") << "\\" << currentDrive << QString();
#else
    QTest::newRow("root") << "/"
                          << "/"
                          << "usr";
    QTest::newRow("root doubled") << "///"
                                  << "/"
                                  << "usr";
#endif
}

void DirListTest::rootShowsItsSubFolders()
{
    QFETCH(QString, given);
    QFETCH(QString, root);
    QFETCH(QString, aFolderThere);
    // A list with no visit yet: the root alone leads to the root.
    DirList list;
    list.setPath(given);
    QCOMPARE(list.path(), root);
    QCOMPARE(list.item(0)->text(), root);
    QCOMPARE(list.currentRow(), 0);
    QStringList entries;
    // Row 0 is the root itself; the entries start at row 1.
    for (int row = 1; row < list.count(); ++row)
        entries << list.item(row)->text();
    if (!aFolderThere.isEmpty())
        QVERIFY(entries.contains(aFolderThere, Qt::CaseInsensitive));
    QVERIFY(!entries.contains(QStringLiteral(".")));
    QVERIFY(!entries.contains(QStringLiteral("..")));
    // Each neighbouring pair must be in order, ignoring case.
    for (int i = 1; i < entries.size(); ++i)
        QVERIFY2(entries.at(i - 1).compare(entries.at(i), Qt::CaseInsensitive) <= 0,
            qPrintable(entries.at(i - 1) + QStringLiteral(" before ") + entries.at(i)));
}

void DirListTest::setPathNormalises_data()
{
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("expected");
    // %1 stands for the sandbox folder and is filled in by the test.
    QTest::newRow("trailing separator") << "%1/top/"
                                        << "%1/top";
    QTest::newRow("doubled separators") << "%1//top//current"
                                        << "%1/top/current";
    QTest::newRow("dot segments") << "%1/top/./current/alpha/.."
                                  << "%1/top/current";
#ifdef Q_OS_WIN
    QTest::newRow("backslashes") << "%1\\top\\current\\"
                                 << "%1/top/current";
#endif
}

void DirListTest::setPathNormalises()
{
    QFETCH(QString, given);
    QFETCH(QString, expected);
    m_list->setPath(given.arg(folder()));
    QCOMPARE(m_list->path(), native(expected.arg(folder())));
    QCOMPARE(m_changes->count(), 0);
}

void DirListTest::opensAnEntry_data()
{
    QTest::addColumn<bool>("byKey");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("expected");
    for (bool byKey : { false, true }) {
        const char *how = byKey ? "Enter on " : "double-click on ";
        QTest::addRow("%ssub-folder", how) << byKey << "alpha"
                                           << "%1/top/current/alpha";
        if (linksAreMade())
            QTest::addRow("%slinked sub-folder", how) << byKey << "link"
                                                      << "%1/top/current/link";
        QTest::addRow("%sparent", how) << byKey << "top"
                                       << "%1/top";
        // The root has no %1, so it is compared as given (see the choice of target below).
        QTest::addRow("%sroot", how) << byKey << homeDrive() << homeDrive();
    }
}

void DirListTest::opensAnEntry()
{
    QFETCH(bool, byKey);
    QFETCH(QString, entry);
    QFETCH(QString, expected);
    showList();
    const QList<QListWidgetItem *> found = m_list->findItems(entry, Qt::MatchExactly);
    QCOMPARE(found.size(), 1);
    QListWidgetItem *item = found.first();

    QString pathAtSignal;
    // Recording path() inside the handler checks that the path has already changed when
    // pathChanged is emitted.
    connect(m_list.get(), &DirList::pathChanged, this, [&] { pathAtSignal = m_list->path(); });
    if (byKey) {
        m_list->setCurrentItem(item);
        m_list->setFocus();
        QTest::keyClick(m_list.get(), Qt::Key_Return);
    } else {
        // Scrolled into view so the centre of the item's rectangle lies inside the viewport.
        m_list->scrollToItem(item);
        QTest::mouseDClick(
            m_list->viewport(), Qt::LeftButton, {}, m_list->visualItemRect(item).center());
    }

    const QString target
        = native(expected.contains(QLatin1String("%1")) ? expected.arg(folder()) : expected);
    QCOMPARE(m_changes->count(), 1);
    QCOMPARE(pathAtSignal, target);
    QCOMPARE(m_list->path(), target);
    const QStringList ancestors = ancestorTexts(target);
    // For most targets only the ancestor rows are known; alpha's only sub-folder is "inner", so
    // its whole listing is checked.
    QCOMPARE(texts().mid(0, ancestors.size()), ancestors);
    QCOMPARE(m_list->currentRow(), ancestors.size() - 1);
    if (entry == QLatin1String("alpha"))
        QCOMPARE(texts().mid(ancestors.size()), QStringList { "inner" });
}

void DirListTest::movingRewritesEveryRow()
{
    // Rows are reused from folder to folder: longer, shorter and empty
    // listings must each show exactly their own entries.
    const QString current = folder() + QStringLiteral("/top/current");
    const QString many = folder() + QStringLiteral("/many");
    QStringList manyNames;
    // Zero-padded to two digits, such as "f07", so the names sort the same way as their numbers.
    for (int i = 0; i < 12; ++i) {
        manyNames << QStringLiteral("f%1").arg(i, 2, 10, QLatin1Char('0'));
        QVERIFY(makeFolder(many + u'/' + manyNames.last()));
    }
    const struct
    {
        QString path;
        QStringList subFolders;
    } moves[] = {
        { many, manyNames },
        { current + QStringLiteral("/alpha"), { "inner" } },
        { current + QStringLiteral("/alpha/inner"), {} },
        { many, manyNames },
        { current, currentSubFolders() },
    };
    // The listing grows to 12 rows, shrinks to 1 and then to none, grows back, and returns to the
    // fixture's folder.
    for (const auto &move : moves) {
        m_list->setPath(move.path);
        QCOMPARE(texts(), ancestorTexts(move.path) + move.subFolders);
        QCOMPARE(m_list->currentRow(), ancestorTexts(move.path).size() - 1);
    }
    // None of these setPath calls counts as a change.
    QCOMPARE(m_changes->count(), 0);
}

void DirListTest::openingAFolderGoneSinceStays()
{
    showList();
    const QSignalSpy failures(m_list.get(), &DirList::openFailed);
    const QString zetaPath = folder() + QStringLiteral("/top/current/Zeta");
    // Removed after the list was built, so a row for Zeta still shows.
    QVERIFY(QDir(zetaPath).removeRecursively());
    const QStringList before = texts();
    QListWidgetItem *zeta = m_list->findItems(QStringLiteral("Zeta"), Qt::MatchExactly).first();
    m_list->setCurrentItem(zeta);
    m_list->setFocus();
    QTest::keyClick(m_list.get(), Qt::Key_Return);
    QCOMPARE(m_changes->count(), 0);
    QCOMPARE(m_list->path(), native(folder() + QStringLiteral("/top/current")));
    QCOMPARE(texts(), before);
    QCOMPARE(failures.count(), 1);
    // The signal carries the failure kind first and the message second; the message ends with the
    // native path.
    QCOMPARE(failures.at(0).at(0).toInt(), int(Failure::PathNotFound));
    QCOMPARE(failures.at(0).at(1).toString(),
        QStringLiteral("Dossier introuvable : ") + QDir::toNativeSeparators(zetaPath));
}

void DirListTest::setPathFailureChangesNothing_data()
{
    PathFailures::addColumns();
    PathFailures::addNotFound("missing", QStringLiteral("top/missing"));
    PathFailures::addNotFound("a file", QStringLiteral("top/current/file.gif"));
    if (linksAreMade())
        PathFailures::addNotFound("dangling link", QStringLiteral("top/current/dangling"));
    // "closed" is refused only while ClosedFolder below is alive.
    PathFailures::addUnreadable("unreadable", QStringLiteral("closed"));
}

void DirListTest::setPathFailureChangesNothing()
{
    QFETCH(QString, relative);
    QFETCH(bool, needsPermissions);
    // Where permissionsApply says they do not stop this user, a folder cannot be made unreadable,
    // so the row cannot be tested.
    if (needsPermissions && !permissionsApply())
        QSKIP("Permissions do not stop this user");
    const QString closed = folder() + QStringLiteral("/closed");
    // Created with a sub-folder, so the folder is not empty.
    QVERIFY(makeFolder(closed + QStringLiteral("/inside")));

    const QStringList before = texts();
    const int row = m_list->currentRow();
    {
        // The block limits closing's lifetime to the refused setPath call.
        const PathFailures::ClosedFolder closing(closed);
        QVERIFY(closing.isClosed());
        PathFailures::expectRefusal(
            folder() + u'/' + relative, [this](const QString &target) { m_list->setPath(target); });
    }
    // After the refusal the path, the rows and the current row are as before, and nothing was
    // emitted.
    QCOMPARE(m_list->path(), native(folder() + QStringLiteral("/top/current")));
    QCOMPARE(texts(), before);
    QCOMPARE(m_list->currentRow(), row);
    QCOMPARE(m_changes->count(), 0);
}

QTEST_MAIN(DirListTest)
#include "DirListTest.moc"
