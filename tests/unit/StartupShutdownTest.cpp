// SPDX-License-Identifier: GPL-3.0-or-later

#include "ControllerRig.h"

#include <QtTest>

#include <memory>

// A new ControllerRig is built for each test function and each data row, and the rig's services
// play a script: any box the controller opens must have been written down beforehand, with the
// exact text, style and title.
class StartupShutdownTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void startRestoresLocationAndReportsLastFailure_data();
    void startRestoresLocationAndReportsLastFailure();
    void captionComesFromTheRecordAndMenuIsHidden_data();
    void captionComesFromTheRecordAndMenuIsHidden();

    void shutDownStoresLocationThenSaysFarewell();
    void failedSettingsWriteIsReportedBeforeFarewell();

private:
    static QString farewell();
    std::unique_ptr<ControllerRig> m_rig;
};

void StartupShutdownTest::init()
{
    // QtTest calls init before every data row, so no row can see the script, recorded writes or
    // model state left by the previous row.
    m_rig = std::make_unique<ControllerRig>();
}

void StartupShutdownTest::cleanup()
{
    // The rig is checked while it still exists, and only then destroyed, so whatever is left or
    // wrong fails the row that caused it.
    VERIFY_RIG_CLEAN(*m_rig);
    m_rig.reset();
}

QString StartupShutdownTest::farewell()
{
    // A CR LF pair sits between the two parts of the message, so the expected text matches a
    // farewell written on two lines.
    return QStringLiteral("QUORVEL 2026 vous remercie d'utiliser \r\nVimbrel Mini-Gestionnaire de "
                          "Gifs Animés");
}

// Each row gives what the start reads from the settings, then where the window must end up: drive,
// folder, the GIFs listed there, the one previewed, and the one "form load" box, if any.
void StartupShutdownTest::startRestoresLocationAndReportsLastFailure_data()
{
    QTest::addColumn<QString>("storedDrive"); // empty: absent
    QTest::addColumn<QString>("storedDir");
    QTest::addColumn<QString>("drive");
    QTest::addColumn<QString>("dir");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("previewed"); // empty: nothing selected
    QTest::addColumn<QString>("report"); // empty: no "form load" box

    const QStringList programFiles { QStringLiteral("A.gif"), QStringLiteral("b.gif"),
        QStringLiteral("C.GIF") };
    const QStringList photos { QStringLiteral("cat.gif"), QStringLiteral("dog.gif") };

    // With nothing stored, the start falls back to the root drive and the program folder; "C.GIF"
    // shows that an upper-case extension is listed too, and "A.gif", the first entry, is the one
    // previewed.
    QTest::newRow("first run: root drive, program folder")
        << QString() << QString() << "/"
        << "/opt/vimbrel" << programFiles << "A.gif" << QString();
    QTest::newRow("stored location")
        << "/"
        << "/home/ana"
        << "/"
        << "/home/ana" << QStringList { QStringLiteral("ana.gif") } << "ana.gif" << QString();
    // The stored folder no longer exists, so the folder on show is the drive's current one, "/"
    // here, and the one box names the missing folder.
    QTest::newRow("stored folder deleted: drive's current folder")
        << "/"
        << "/home/ana/old"
        << "/"
        << "/" << QStringList { QStringLiteral("anim.gif") } << "anim.gif"
        << "Dossier introuvable : /home/ana/old";
    QTest::newRow("stored folder deleted: drive remembers where it was")
        << "/media/usb"
        << "/media/usb/gone"
        << "/media/usb"
        << "/media/usb/photos" << photos << "cat.gif"
        << "Dossier introuvable : /media/usb/gone";
    // The drive list then names the drive of the folder on show, not the
    // one it stood on when the window was made.
    QTest::newRow("stored drive unreadable, folder restored")
        << "/media/cd"
        << "/home/ana"
        << "/"
        << "/home/ana" << QStringList { QStringLiteral("ana.gif") } << "ana.gif"
        << "Lecteur non disponible : /media/cd";
    // The stored drive and the stored folder both fail, yet only one box is expected, and it
    // carries the folder's failure, the later of the two steps.
    QTest::newRow("two failing steps: the later one is shown")
        << "/media/cd"
        << "/home/ana/old"
        << "/media/usb"
        << "/media/usb/photos" << photos << "cat.gif"
        << "Dossier introuvable : /home/ana/old";
    // An empty folder leaves the list empty, nothing selected and no box: having no files is not a
    // failure.
    QTest::newRow("empty folder is no failure")
        << "/"
        << "/home/ana/empty"
        << "/"
        << "/home/ana/empty" << QStringList() << QString() << QString();
}

// The stored drive and folder come back, the first GIF is previewed, and a
// failed step costs the user one box, with the last failure, after the rest ran.
void StartupShutdownTest::startRestoresLocationAndReportsLastFailure()
{
    QFETCH(QString, storedDrive);
    QFETCH(QString, storedDir);
    QFETCH(QString, drive);
    QFETCH(QString, dir);
    QFETCH(QStringList, files);
    QFETCH(QString, previewed);
    QFETCH(QString, report);
    // Paths in the form of the system the controller follows.
    if (!storedDrive.isEmpty())
        storedDrive = m_rig->path(storedDrive);
    storedDir = storedDir.isEmpty() ? storedDir : m_rig->path(storedDir);
    drive = m_rig->path(drive);
    dir = m_rig->path(dir);
    // indexOf gives -1 when " : " is absent, so named becomes 2 and the rewrite below is skipped;
    // otherwise named points just past the separator, e.g. "Dossier introuvable : /home/ana/old"
    // gives 19 + 3 = 22.
    const qsizetype named = report.indexOf(QStringLiteral(" : ")) + 3;
    if (named > 2)
        report = report.left(named) + m_rig->path(report.mid(named));

    // The box is written into the script before start runs, since the controller opens it during
    // start, after its other steps.
    if (!report.isEmpty())
        m_rig->services.expectMessage(
            report, PlatformServices::Critical, QStringLiteral("form load"));
    m_rig->start(storedDrive, storedDir);

    const FakeWindowModel &model = m_rig->model;
    QCOMPARE(model.drive(), drive);
    QCOMPARE(model.dirPath(), dir);
    // The file list follows the folder list: its path is the folder on show.
    QCOMPARE(model.filePath(), dir);
    QCOMPARE(model.files(), files);
    QCOMPARE(model.fileName(), previewed);
    // The index is 0 when a GIF is previewed, since the previewed one is the first entry, and -1
    // when the folder holds none.
    QCOMPARE(model.listIndex(), previewed.isEmpty() ? -1 : 0);
    const QString shown = previewed.isEmpty() ? QString() : m_rig->join(dir, previewed);
    QCOMPARE(model.text1(), shown);
    QCOMPARE(model.gifPath(), shown);
    // Panel 1 shows the name in upper case; with nothing previewed both sides are empty.
    QCOMPARE(model.panelText(1), previewed.toUpper());
    // The steps after a failure still ran.
    QCOMPARE(model.caption(), QStringLiteral("Vimbrel Mini-Gestionnaire de Gifs Animés v:1.1.0"));
    QVERIFY(!model.menuVisible());
}

void StartupShutdownTest::captionComesFromTheRecordAndMenuIsHidden_data()
{
    QTest::addColumn<int>("major");
    QTest::addColumn<int>("minor");
    QTest::addColumn<int>("revision");
    QTest::addColumn<QString>("caption");

    // Each row sets the three version numbers and gives the caption they must produce.
    QTest::newRow("1.1.0") << 1 << 1 << 0
                           << QStringLiteral("Vimbrel Mini-Gestionnaire de Gifs Animés v:1.1.0");
    QTest::newRow("no leading zeros")
        << 2 << 10 << 7 << QStringLiteral("Vimbrel Mini-Gestionnaire de Gifs Animés v:2.10.7");
}

// The caption is the comments and the plain decimal version numbers, and the
// menu bar is gone once the window shows.
void StartupShutdownTest::captionComesFromTheRecordAndMenuIsHidden()
{
    QFETCH(int, major);
    QFETCH(int, minor);
    QFETCH(int, revision);
    QFETCH(QString, caption);

    // The services' current record is the starting point, so only the three version fields differ
    // from what start would read anyway.
    AppRecord record = m_rig->services.appRecord();
    // Every number in the rows fits in qint16, so the casts leave the values unchanged.
    record.major = static_cast<qint16>(major);
    record.minor = static_cast<qint16>(minor);
    record.revision = static_cast<qint16>(revision);
    m_rig->services.setAppRecord(record);
    // The menu bar is visible before start, so the check after it shows that start hid it.
    QVERIFY(m_rig->model.menuVisible());

    m_rig->start();

    QCOMPARE(m_rig->model.caption(), caption);
    QVERIFY(!m_rig->model.menuVisible());
}

// Leaving stores where the user was, drive then folder, and thanks the user.
void StartupShutdownTest::shutDownStoresLocationThenSaysFarewell()
{
    const QString drive = m_rig->path(QStringLiteral("/media/usb"));
    const QString dir = m_rig->path(QStringLiteral("/media/usb/photos"));
    // Starting in one folder and then picking another drive means the stored values must come from
    // the user's pick, not from the starting folder.
    m_rig->startIn(m_rig->path(QStringLiteral("/home/ana")));
    m_rig->model.userPickDrive(drive);
    // Picking "/media/usb" moves the folder list to "/media/usb/photos", the folder the test
    // expects that drive to stand on.
    QCOMPARE(m_rig->model.dirPath(), dir);

    // The farewell is written into the script before form1Unload, since the box opens during it.
    m_rig->services.expectMessage(
        farewell(), PlatformServices::Information, QStringLiteral("***{:-) Kénavo"));
    m_rig->controller.form1Unload();

    // The drive is written before the folder, each recorded as "application/section/key=value".
    QCOMPARE(m_rig->services.settingsWritten(),
        (QStringList { QStringLiteral("QUORVEL/Vimbrel/DRIVE1=") + drive,
            QStringLiteral("QUORVEL/Vimbrel/DIR1=") + dir }));
}

// A location that could not be stored is said before the farewell, which
// still shows.
void StartupShutdownTest::failedSettingsWriteIsReportedBeforeFarewell()
{
    m_rig->startIn(m_rig->path(QStringLiteral("/home/ana")));
    const QString reason = QStringLiteral("Impossible d'enregistrer les réglages");
    // From here every settings write throws the given Failure, with the reason that the box must
    // show.
    m_rig->services.failOperation(
        ScriptedServices::Operation::WriteSetting, Failure(Failure::SettingsWriteFailed, reason));

    // The failure box is scripted ahead of the farewell, so a farewell shown first would not match
    // the script.
    m_rig->services.expectMessage(reason, PlatformServices::Critical, QStringLiteral("Vimbrel"));
    m_rig->services.expectMessage(
        farewell(), PlatformServices::Information, QStringLiteral("***{:-) Kénavo"));
    m_rig->controller.form1Unload();

    // With every write failing, the test expects no setting to be recorded as written.
    QVERIFY(m_rig->services.settingsWritten().isEmpty());
}

// QTEST_GUILESS_MAIN makes a QCoreApplication; the test reads the rig's fake window model and
// needs no widgets.
QTEST_GUILESS_MAIN(StartupShutdownTest)
#include "StartupShutdownTest.moc"
