// SPDX-License-Identifier: GPL-3.0-or-later

#include "ControllerRig.h"

#include <QtTest>

#include <memory>

// What the preview shows; browsing must leave it alone.
struct PreviewState
{
    QString text1;
    QString gifPath;
    QString panel1;
    QString panel2;
    QString panel3;
    // Counts GIF loads, so a browse that reloads the same path still makes two snapshots differ
    // even when every string matches.
    int gifLoads = 0;

    // Snapshot built from the model's accessors, with the panels read by number 1 to 3; the order
    // of the braced values must follow the field order above.
    static PreviewState of(const FakeWindowModel &model)
    {
        return { model.text1(), model.gifPath(), model.panelText(1), model.panelText(2),
            model.panelText(3), model.gifLoadCount() };
    }
    // Compares all six fields, so `QVERIFY(a == b)` fails on a change to any of them, though the
    // failure does not say which one.
    bool operator==(const PreviewState &other) const
    {
        return text1 == other.text1 && gifPath == other.gifPath && panel1 == other.panel1
            && panel2 == other.panel2 && panel3 == other.panel3 && gifLoads == other.gifLoads;
    }
};

class BrowsingTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void listsFollowWithNothingSelected_data();
    void listsFollowWithNothingSelected();
    void failedStepShowsOneBoxAndKeepsControls_data();
    void failedStepShowsOneBoxAndKeepsControls();
    void failedDriveIsNeitherShownNorStored_data();
    void failedDriveIsNeitherShownNorStored();

private:
    std::unique_ptr<ControllerRig> m_rig;
};

// Each test gets a fresh rig, so expectations and disk changes never carry over between rows.
void BrowsingTest::init()
{
    m_rig = std::make_unique<ControllerRig>();
    // `/mnt/nas` is added here with a single GIF and is never visited, which gives the "drive
    // never visited" row a drive whose root is the expected folder.
    m_rig->disk.addDrive(m_rig->path(QStringLiteral("/mnt/nas")));
    m_rig->disk.addFolder(m_rig->path(QStringLiteral("/mnt/nas")), { QStringLiteral("nas.gif") });
    m_rig->startIn(m_rig->path(QStringLiteral("/opt/vimbrel")));
    // Start-up selects `A.gif` in `/opt/vimbrel`; the preview snapshots in the tests are taken
    // from this state.
    QCOMPARE(m_rig->model.fileName(), QStringLiteral("A.gif"));
}

void BrowsingTest::cleanup()
{
    // The rig is checked before `reset` destroys it.
    VERIFY_RIG_CLEAN(*m_rig);
    m_rig.reset();
}

void BrowsingTest::listsFollowWithNothingSelected_data()
{
    // Exactly one of drive and folder is set per row; a non-empty drive is picked, otherwise the
    // folder is opened.
    QTest::addColumn<QString>("drive"); // picked in the drive list, or empty
    QTest::addColumn<QString>("folder"); // opened in the directory list, or empty
    // Expected for both `dirPath` and `filePath`.
    QTest::addColumn<QString>("dir");
    QTest::addColumn<QStringList>("files");

    // The expected folder is the one the rig records as last visited on the drive, not one set in
    // `init`.
    QTest::newRow("drive: back to the folder last visited on it")
        << "/media/usb" << QString() << "/media/usb/photos"
        << QStringList { QStringLiteral("cat.gif"), QStringLiteral("dog.gif") };
    QTest::newRow("drive never visited: its root")
        << "/mnt/nas" << QString() << "/mnt/nas" << QStringList { QStringLiteral("nas.gif") };
    QTest::newRow("folder") << QString() << "/home/ana"
                            << "/home/ana" << QStringList { QStringLiteral("ana.gif") };
    QTest::newRow("folder without GIF files") << QString() << "/home/ana/empty"
                                              << "/home/ana/empty" << QStringList();
}

// The directory list follows the drive and the file list follows the folder,
// with nothing selected; the last preview, the path box and the panels stay.
void BrowsingTest::listsFollowWithNothingSelected()
{
    QFETCH(QString, drive);
    QFETCH(QString, folder);
    QFETCH(QString, dir);
    QFETCH(QStringList, files);

    const PreviewState before = PreviewState::of(m_rig->model);
    // The GIF position is outside `PreviewState`, so it is kept apart and compared on its own.
    const double left = m_rig->model.gifLeft();
    const double top = m_rig->model.gifTop();

    if (!drive.isEmpty())
        m_rig->model.userPickDrive(m_rig->path(drive));
    else
        m_rig->model.userOpenFolder(m_rig->path(folder));

    QCOMPARE(m_rig->model.dirPath(), m_rig->path(dir));
    QCOMPARE(m_rig->model.filePath(), m_rig->path(dir));
    QCOMPARE(m_rig->model.files(), files);
    // An index of -1 means nothing is selected, which the empty file name agrees with.
    QCOMPARE(m_rig->model.listIndex(), -1);
    QCOMPARE(m_rig->model.fileName(), QString());
    QVERIFY(PreviewState::of(m_rig->model) == before);
    QCOMPARE(m_rig->model.text1(), m_rig->path(QStringLiteral("/opt/vimbrel/A.gif")));
    QCOMPARE(m_rig->model.gifLeft(), left);
    QCOMPARE(m_rig->model.gifTop(), top);
}

void BrowsingTest::failedStepShowsOneBoxAndKeepsControls_data()
{
    QTest::addColumn<QString>("drive");
    QTest::addColumn<QString>("removedFolder");
    // `%1` is filled with the removed folder when one is given, otherwise with the drive, as the
    // expectation below does.
    QTest::addColumn<QString>("reason"); // %1: the drive or the removed folder

    QTest::newRow("drive without a medium")
        << "/media/cd" << QString() << "Lecteur non disponible : %1";
    QTest::newRow("folder last visited on the drive removed meanwhile")
        << "/media/usb"
        << "/media/usb/photos"
        << "Dossier introuvable : %1";
}

// A user's change that the lists cannot follow says why in one critical box
// and leaves the drive, the folder, the list, the selection and the preview as
// they were.
void BrowsingTest::failedStepShowsOneBoxAndKeepsControls()
{
    QFETCH(QString, drive);
    QFETCH(QString, removedFolder);
    QFETCH(QString, reason);

    // Removed before the snapshot, so only the pick itself can change what is compared.
    if (!removedFolder.isEmpty())
        m_rig->disk.removeFolder(m_rig->path(removedFolder));
    const PreviewState before = PreviewState::of(m_rig->model);
    const QStringList files = m_rig->model.files();

    // Set before the pick so that the box the pick shows is matched against this text, level and
    // title.
    m_rig->services.expectMessage(
        reason.arg(m_rig->path(removedFolder.isEmpty() ? drive : removedFolder)),
        PlatformServices::Critical, QStringLiteral("Vimbrel"));
    m_rig->model.userPickDrive(m_rig->path(drive));

    QCOMPARE(m_rig->services.promptsShown(), 1);
    // The drive list names the drive of the folder on show, not the one
    // that could not be followed.
    QCOMPARE(m_rig->model.drive(), m_rig->path(QStringLiteral("/")));
    QCOMPARE(m_rig->model.dirPath(), m_rig->path(QStringLiteral("/opt/vimbrel")));
    QCOMPARE(m_rig->model.filePath(), m_rig->path(QStringLiteral("/opt/vimbrel")));
    QCOMPARE(m_rig->model.files(), files);
    // Index 0: `A.gif` from start-up stays selected.
    QCOMPARE(m_rig->model.listIndex(), 0);
    QVERIFY(PreviewState::of(m_rig->model) == before);
}

void BrowsingTest::failedDriveIsNeitherShownNorStored_data()
{
    // Each row builds its own rig for the given platform, since `m_rig` from `init` uses the
    // default facts.
    QTest::addColumn<PlatformFacts>("facts");
    QTest::newRow("unix") << PlatformFacts::forUnix();
    QTest::newRow("windows") << PlatformFacts::forWindows();
}

// After a drive that could not be followed, leaving stores the drive and the
// folder on show.
void BrowsingTest::failedDriveIsNeitherShownNorStored()
{
    QFETCH(PlatformFacts, facts);
    ControllerRig rig(facts);
    rig.startIn(rig.path(QStringLiteral("/home/ana")));
    const QString photos = rig.path(QStringLiteral("/media/usb/photos"));
    // With the remembered folder gone, picking `/media/usb` fails with the folder-not-found box.
    rig.disk.removeFolder(photos);

    rig.services.expectMessage(QStringLiteral("Dossier introuvable : ") + photos,
        PlatformServices::Critical, QStringLiteral("Vimbrel"));
    rig.model.userPickDrive(rig.path(QStringLiteral("/media/usb")));
    // The failed pick leaves the root drive and the start folder as the ones on show.
    QCOMPARE(rig.model.drive(), rig.path(QStringLiteral("/")));
    QCOMPARE(rig.model.dirPath(), rig.path(QStringLiteral("/home/ana")));

    // Leaving shows an information box, expected here before `form1Unload` triggers it.
    rig.services.expectMessageContaining(QStringLiteral("vous remercie"),
        PlatformServices::Information, QStringLiteral("***{:-) Kénavo"));
    rig.controller.form1Unload();
    // Exactly two settings are written: the root drive and the folder on show, never the drive
    // whose pick failed.
    QCOMPARE(rig.services.settingsWritten(),
        (QStringList { QStringLiteral("QUORVEL/Vimbrel/DRIVE1=") + rig.path(QStringLiteral("/")),
            QStringLiteral("QUORVEL/Vimbrel/DIR1=") + rig.path(QStringLiteral("/home/ana")) }));
    // This local rig is checked here because `cleanup` checks only `m_rig`.
    VERIFY_RIG_CLEAN(rig);
}

// The moc include is needed because `BrowsingTest` declares `Q_OBJECT` inside this source file.
QTEST_GUILESS_MAIN(BrowsingTest)
#include "BrowsingTest.moc"
