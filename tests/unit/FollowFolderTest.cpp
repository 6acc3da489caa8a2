// SPDX-License-Identifier: GPL-3.0-or-later

#include "ControllerRig.h"

#include <QtTest>

#include <memory>

// Changes made on disk by other programs while a folder is shown, and opening
// a folder that is no longer there.
class FollowFolderTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void selectionFollowsItsName_data();
    void selectionFollowsItsName();
    void lastFileGoneClearsThePreview();
    void vanishedFolderGivesWayToNearestParent();
    void subFolderThatFailsShowsTheBrowsingBox();
    void parentFolder_data();
    void parentFolder();

private:
    static inline const QString Folder = QStringLiteral("/home/ana/clips");
    // The test's folder, and a name in it, as the rig's system writes them.
    QString folder() const { return m_rig->path(Folder); }
    QString in(const QString &name) const { return m_rig->join(folder(), name); }
    std::unique_ptr<ControllerRig> m_rig;
};

// Runs before every test function and before every data row, so each row gets a fresh rig and
// nothing a row does to the disk or the selection reaches the next row.
void FollowFolderTest::init()
{
    m_rig = std::make_unique<ControllerRig>();
    // Names sort with gaps (b, d, f, h at indexes 0 to 3) so that rows can add a, c or e between
    // them and check how the selection is kept or moved.
    m_rig->startIn(folder(),
        { QStringLiteral("b.gif"), QStringLiteral("d.gif"), QStringLiteral("f.gif"),
            QStringLiteral("h.gif") });
}

void FollowFolderTest::cleanup()
{
    // The check must come before reset(), which destroys the rig it inspects.
    VERIFY_RIG_CLEAN(*m_rig);
    m_rig.reset();
}

void FollowFolderTest::selectionFollowsItsName_data()
{
    // An index into the four starting files: 0 is b.gif, 2 is f.gif, 3 is h.gif.
    QTest::addColumn<int>("selected"); // clicked before the change
    QTest::addColumn<QStringList>("added");
    QTest::addColumn<QStringList>("removed");
    QTest::addColumn<QString>("nowSelected");
    QTest::addColumn<bool>("previewedAgain");

    const QStringList none;
    QTest::newRow("nothing changed") << 2 << none << none << "f.gif" << false;
    // a.gif and c.gif sort before f.gif, which moves from index 2 to index 4 but stays selected by
    // its name, with no new load.
    QTest::newRow("added before the selection: same file, new place")
        << 2 << QStringList { QStringLiteral("a.gif"), QStringLiteral("c.gif") } << none << "f.gif"
        << false;
    QTest::newRow("another file removed")
        << 2 << none << QStringList { QStringLiteral("b.gif") } << "f.gif" << false;
    QTest::newRow("selected file gone: the entry before it")
        << 2 << none << QStringList { QStringLiteral("f.gif") } << "d.gif" << true;
    // The list becomes b, e, h; e.gif is new and sits where f.gif was, yet the pick is b.gif,
    // because only the entries before f.gif in the old list count and d.gif is gone too.
    QTest::newRow("selected and the one before gone: the nearest earlier still there")
        << 2 << QStringList { QStringLiteral("e.gif") }
        << QStringList { QStringLiteral("d.gif"), QStringLiteral("f.gif") } << "b.gif" << true;
    // Index 0 has no earlier entry, so the selection falls on the list's new first name.
    QTest::newRow("first file gone: the new first")
        << 0 << none << QStringList { QStringLiteral("b.gif") } << "d.gif" << true;
    // A rename shows up as one name added and one removed, so h.gif is treated like a delete and
    // the selection moves back to f.gif.
    QTest::newRow("selected renamed: gone under its old name")
        << 3 << QStringList { QStringLiteral("a.gif") } << QStringList { QStringLiteral("h.gif") }
        << "f.gif" << true;
}

// The selected file stays selected by name and is not loaded again; only a
// selection that lost its file moves, as after a delete, and is previewed.
void FollowFolderTest::selectionFollowsItsName()
{
    QFETCH(int, selected);
    QFETCH(QStringList, added);
    QFETCH(QStringList, removed);
    QFETCH(QString, nowSelected);
    QFETCH(bool, previewedAgain);

    // Clicking first makes the baseline load count include the click's own preview, so only loads
    // caused by the change are counted.
    m_rig->model.userClickFile(selected);
    const int loads = m_rig->model.gifLoadCount();
    for (const QString &name : added)
        m_rig->disk.addFile(in(name));
    for (const QString &name : removed)
        m_rig->disk.removeFile(in(name));

    // The disk is changed silently and the controller is told only once, after all the additions
    // and removals.
    m_rig->controller.shownFolderChanged();

    QCOMPARE(m_rig->model.files(), m_rig->disk.gifNames(folder()));
    QCOMPARE(m_rig->model.fileName(), nowSelected);
    QCOMPARE(m_rig->model.text1(), in(nowSelected));
    QCOMPARE(m_rig->model.gifLoadCount(), loads + (previewedAgain ? 1 : 0));
    // Panel 1 shows the selected name in capitals.
    QCOMPARE(m_rig->model.panelText(1), nowSelected.toUpper());
}

void FollowFolderTest::lastFileGoneClearsThePreview()
{
    // Removes every name the disk reports, leaving the shown folder empty.
    for (const QString &name : m_rig->disk.gifNames(folder()))
        m_rig->disk.removeFile(in(name));

    m_rig->controller.shownFolderChanged();

    QCOMPARE(m_rig->model.listCount(), 0);
    // -1 means no selection.
    QCOMPARE(m_rig->model.listIndex(), -1);
    QCOMPARE(m_rig->model.gifPath(), QString());
    QCOMPARE(m_rig->model.text1(), QString());
    QCOMPARE(m_rig->model.panelText(1), QString());
}

// No box: the folder went away, the user did nothing wrong. The preview of a
// file inside it goes too.
void FollowFolderTest::vanishedFolderGivesWayToNearestParent()
{
    // Two levels below the test's folder, so both levels must vanish before the nearest remaining
    // parent is the test's folder itself.
    const QString deep = m_rig->join(in(QStringLiteral("2024")), QStringLiteral("june"));
    m_rig->disk.addFolder(in(QStringLiteral("2024")));
    m_rig->disk.addFolder(deep, { QStringLiteral("sun.gif") });
    m_rig->model.userOpenFolder(deep);
    // Selects sun.gif, the only file, so there is a preview that must be cleared.
    m_rig->model.userClickFile(0);

    // The inner folder is removed before the outer one.
    m_rig->disk.removeFolder(deep);
    m_rig->disk.removeFolder(in(QStringLiteral("2024")));
    m_rig->controller.shownFolderChanged();

    QCOMPARE(m_rig->model.dirPath(), folder());
    QCOMPARE(m_rig->model.filePath(), folder());
    QCOMPARE(m_rig->model.files(), m_rig->disk.gifNames(folder()));
    QCOMPARE(m_rig->model.listIndex(), -1);
    QCOMPARE(m_rig->model.gifPath(), QString());
    QCOMPARE(m_rig->model.panelText(1), QString());
}

void FollowFolderTest::subFolderThatFailsShowsTheBrowsingBox()
{
    // Selects d.gif so the test can see that the selection survives the failed open.
    m_rig->model.userClickFile(1);
    const QString gone = in(QStringLiteral("gone"));
    // The box is scripted before the action; a box that is not expected, or one that never shows,
    // is caught by the rig.
    m_rig->services.expectMessage(QStringLiteral("Dossier introuvable : ") + gone,
        PlatformServices::Critical, QStringLiteral("Vimbrel"));

    m_rig->model.userOpenFolderThatFails(gone);

    QCOMPARE(m_rig->model.dirPath(), folder());
    QCOMPARE(m_rig->model.filePath(), folder());
    QCOMPARE(m_rig->model.fileName(), QStringLiteral("d.gif"));
}

void FollowFolderTest::parentFolder_data()
{
    // Each row builds its own rig from these facts, so Unix and Windows separators are both
    // checked.
    QTest::addColumn<PlatformFacts>("facts");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("parent");

    const PlatformFacts systems[] = { PlatformFacts::forUnix(), PlatformFacts::forWindows() };
    for (const PlatformFacts &facts : systems) {
        const QString &s = facts.separator;
        const QByteArray on = " (" + facts.fileManager.toUtf8() + ")";
        // With "/" this is "/a/b" giving "/a", and with "\" it is "\a\b" giving "\a".
        QTest::newRow("nested" + on) << facts << s + "a" + s + "b" << s + "a";
        // A trailing separator is ignored, so the answer matches the nested row.
        QTest::newRow("trailing separator" + on) << facts << s + "a" + s + "b" + s << s + "a";
        QTest::newRow("top folder" + on) << facts << s + "a" << s;
        // The root and a bare name without a separator both have no parent, which is an empty
        // string.
        QTest::newRow("root" + on) << facts << s << QString();
        QTest::newRow("no folder" + on) << facts << "a" << QString();
    }
    const PlatformFacts windows = PlatformFacts::forWindows();
    // Only Windows has drive letters, so these rows come after the loop; the drive's parent keeps
    // its separator, and the drive root has none.
    QTest::newRow("drive folder") << windows << "c:\\a"
                                  << "c:\\";
    QTest::newRow("drive root") << windows << "c:\\" << QString();
}

void FollowFolderTest::parentFolder()
{
    QFETCH(PlatformFacts, facts);
    QFETCH(QString, folder);
    QFETCH(QString, parent);
    // This local rig is separate from m_rig, which init still builds and cleanup still checks.
    const ControllerRig rig(facts);
    QCOMPARE(rig.controller.parentFolder(folder), parent);
}

QTEST_GUILESS_MAIN(FollowFolderTest)
#include "FollowFolderTest.moc"
