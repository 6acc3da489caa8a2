// SPDX-License-Identifier: GPL-3.0-or-later

#include "CommandLine.h"
#include "ControllerRig.h"

#include <QtTest>

#include <memory>

// Registers the enum with Qt's meta-type system, so that QTest data columns can hold it and QFETCH
// can read it back.
Q_DECLARE_METATYPE(CommandLine::Action)

class CommandLineTest : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each test function and each of its data rows. A fresh rig per row keeps settings
    // stored and dialogs scripted by one row from reaching the next.
    void init();
    void cleanup();

    void answeredInTheTerminal_data();
    void answeredInTheTerminal();
    void pathsAndQtOptions_data();
    void pathsAndQtOptions();
    void fileNamedLikeAnOption();
    void pathOutsideUtf8IsRefusedByName();
    void startNeedsADisplay_data();
    void startNeedsADisplay();
    void windowOpensWhereTheCommandLinePoints_data();
    void windowOpensWhereTheCommandLinePoints();

private:
    // Created in init and dropped in cleanup. Only windowOpensWhereTheCommandLinePoints drives it;
    // the other tests only parse, but they still pass the clean check.
    std::unique_ptr<ControllerRig> m_rig;
};

namespace {

// The location the rig stores as DRIVE1 and DIR1 before starting. Rows whose path cannot open
// expect the window to fall back here and preview ana.gif, the only file the rig puts in
// /home/ana.
const QString StoredDrive = QStringLiteral("/");
const QString StoredDir = QStringLiteral("/home/ana");

// Prepends the program name as argv[0], so that tests list only the real arguments. The version
// given here is what the --version rows expect to be printed.
CommandLine parseBytes(const QByteArrayList &arguments)
{
    return CommandLine::parse(QByteArrayList { "vimbrel" } + arguments, QStringLiteral("1.1.0"));
}

// Encodes each argument as UTF-8 bytes, the form a narrow argv takes. Text arguments therefore
// reach the parser by the same byte path that pathOutsideUtf8IsRefusedByName feeds raw.
CommandLine parse(const QStringList &arguments)
{
    QByteArrayList bytes;
    for (const QString &argument : arguments)
        bytes << argument.toUtf8();
    return parseBytes(bytes);
}

} // namespace

void CommandLineTest::init()
{
    m_rig = std::make_unique<ControllerRig>();
}

void CommandLineTest::cleanup()
{
    // Fails the test with every fault the rig found, joined by "; ". These cover off-script
    // dialogs, scripted dialogs never shown, and model calls out of range.
    VERIFY_RIG_CLEAN(*m_rig);
    m_rig.reset();
}

void CommandLineTest::answeredInTheTerminal_data()
{
    // Only the first line of the printed text is checked, so the usage row matches however many
    // lines of help follow it.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<CommandLine::Action>("action");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("firstLine");

    const QString usage
        = QStringLiteral("Usage : vimbrel [--help] [--version] [DOSSIER | FICHIER.gif]");
    QTest::newRow("--version") << QStringList { QStringLiteral("--version") }
                               << CommandLine::Action::Print << 0 << "vimbrel 1.1.0";
    QTest::newRow("-v") << QStringList { QStringLiteral("-v") } << CommandLine::Action::Print << 0
                        << "vimbrel 1.1.0";
    QTest::newRow("--help") << QStringList { QStringLiteral("--help") }
                            << CommandLine::Action::Print << 0 << usage;
    // The path and --version come before -h, yet the usage is printed. Help outranks both,
    // whatever their order.
    QTest::newRow("help wins over a path and the version") << QStringList {
        QStringLiteral("/home/ana"), QStringLiteral("--version"), QStringLiteral("-h")
    } << CommandLine::Action::Print << 0 << usage;
    // An unknown option is refused even though a valid path follows it. The message quotes the
    // option exactly as typed.
    QTest::newRow("unknown long option")
        << QStringList { QStringLiteral("--bogus"), QStringLiteral("/home/ana") }
        << CommandLine::Action::Refuse << 1 << "vimbrel : option inconnue « --bogus »";
    QTest::newRow("unknown short option")
        << QStringList { QStringLiteral("-x") } << CommandLine::Action::Refuse << 1
        << "vimbrel : option inconnue « -x »";
    // -style consumes Fusion as Qt's option and its value. The refusal therefore names --bogus,
    // not Fusion.
    QTest::newRow("unknown option beside one of Qt's") << QStringList {
        QStringLiteral("-style"), QStringLiteral("Fusion"), QStringLiteral("--bogus")
    } << CommandLine::Action::Refuse << 1 << "vimbrel : option inconnue « --bogus »";
    QTest::newRow("a value given to --help")
        << QStringList { QStringLiteral("--help=3") } << CommandLine::Action::Refuse << 1
        << "vimbrel : l'option « --help » ne prend pas de valeur";
    // Even an empty value after '=' counts as a value and is refused, and the path before it does
    // not save the line.
    QTest::newRow("a value given to --version")
        << QStringList { QStringLiteral("/home/ana"), QStringLiteral("--version=") }
        << CommandLine::Action::Refuse << 1
        << "vimbrel : l'option « --version » ne prend pas de valeur";
    // A Qt option that takes a value, left with nothing after it, is refused here rather than left
    // to QApplication. Both the single-dash and the double-dash spellings are checked.
    QTest::newRow("-platform last, without its value")
        << QStringList { QStringLiteral("/home/ana"), QStringLiteral("-platform") }
        << CommandLine::Action::Refuse << 1
        << "vimbrel : l'option « -platform » demande une valeur";
    QTest::newRow("--style last, without its value")
        << QStringList { QStringLiteral("--style") } << CommandLine::Action::Refuse << 1
        << "vimbrel : l'option « --style » demande une valeur";
}

// Help, version and a wrong option end the program with their text and code,
// and the window never loads.
void CommandLineTest::answeredInTheTerminal()
{
    QFETCH(QStringList, arguments);
    QFETCH(CommandLine::Action, action);
    QFETCH(int, exitCode);
    QFETCH(QString, firstLine);

    const CommandLine line = parse(arguments);

    QCOMPARE(line.action(), action);
    QCOMPARE(line.exitCode(), exitCode);
    // section(..., 0, 0) keeps the text up to its first newline. The endsWith check below then
    // requires every printed text to end with a newline.
    QCOMPARE(line.text().section(QLatin1Char('\n'), 0, 0), firstLine);
    QVERIFY(line.text().endsWith(QLatin1Char('\n')));
}

void CommandLineTest::pathsAndQtOptions_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("startPath");

    const QString summer = QString::fromUtf8("/home/ana/été 2026/chat.gif");
    // A path with non-ASCII letters must come back unchanged after its trip through UTF-8.
    QTest::newRow("path in UTF-8") << QStringList { summer } << summer;
    // Beyond any one code page: what Windows' narrow argv cannot carry.
    const QString cat = QString::fromUtf8("/home/ana/Ωμέγα/猫.gif");
    QTest::newRow("letters of several scripts") << QStringList { cat } << cat;
    // -style Fusion and --platform offscreen each consume the next argument, -stylesheet=a.qss
    // carries its value inline, and -reverse takes none. That leaves summer as the first argument
    // that is not an option, so it becomes the start path.
    QTest::newRow("Qt's options and their values are no paths")
        << QStringList { QStringLiteral("-style"), QStringLiteral("Fusion"),
               QStringLiteral("--platform"), QStringLiteral("offscreen"),
               QStringLiteral("-stylesheet=a.qss"), QStringLiteral("-reverse"), summer }
        << summer;
    // A single dash is not taken as an option, so it passes through as the start path.
    QTest::newRow("a lone dash is a path")
        << QStringList { QStringLiteral("-") } << QStringLiteral("-");
}

// The window's path is the first argument that is neither an option of ours
// nor one of Qt's, which QApplication takes out only later.
void CommandLineTest::pathsAndQtOptions()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, startPath);

    const CommandLine line = parse(arguments);
    QCOMPARE(line.action(), CommandLine::Action::Start);
    QCOMPARE(line.startPath(), startPath);
}

// A file whose name starts with a dash reads as options: the refusal says how
// to open it.
void CommandLineTest::fileNamedLikeAnOption()
{
    // The name is read as short options, and the first unknown one, -d, is the one named. The text
    // then offers the two ways to open the file and points to --help.
    const CommandLine line = parse({ QStringLiteral("-dash.gif") });
    QCOMPARE(line.action(), CommandLine::Action::Refuse);
    QCOMPARE(line.exitCode(), 1);
    QCOMPARE(line.text(),
        QString::fromUtf8("vimbrel : option inconnue « -d »\n"
                          "Pour ouvrir « -dash.gif », dont le nom commence par un tiret : "
                          "« vimbrel -- -dash.gif » ou « vimbrel ./-dash.gif ».\n"
                          "« vimbrel --help » donne les options.\n"));
    // After "--" every argument is a path, so the same name that was refused above becomes the
    // start path.
    QCOMPARE(parse({ QStringLiteral("--"), QStringLiteral("-dash.gif") }).startPath(),
        QStringLiteral("-dash.gif"));
}

// Qt carries file names as UTF-8; bytes that are not would come back as
// another name, maybe another file's: the program says so rather than open
// something else or call the file missing.
void CommandLineTest::pathOutsideUtf8IsRefusedByName()
{
    // Uses parseBytes directly so that a byte which is not valid UTF-8 reaches the parser as it
    // stands, bypassing the encoding done by parse.
    const CommandLine line = parseBytes({ QByteArray("/home/ana/caf\xe9.gif") });
    QCOMPARE(line.action(), CommandLine::Action::Refuse);
    QCOMPARE(line.exitCode(), 1);
    QCOMPARE(line.text(),
        QString::fromUtf8("vimbrel : le nom « /home/ana/caf\xef\xbf\xbd.gif » n'est pas en "
                          "UTF-8 : Vimbrel ne sait pas ouvrir ce fichier ou ce dossier.\n"));
    // A refusal leaves no start path, so no file under a changed name can be opened.
    QCOMPARE(line.startPath(), QString());
}

void CommandLineTest::startNeedsADisplay_data()
{
    QTest::addColumn<QStringList>("arguments");
    // serverNeeded and named go to parse as its third argument. The rows refuse only when a server
    // is needed, none is named, no platform was chosen and no help was asked for.
    QTest::addColumn<bool>("serverNeeded");
    QTest::addColumn<bool>("named");
    QTest::addColumn<CommandLine::Action>("action");

    const QString folder = QStringLiteral("/home/ana");
    const auto Start = CommandLine::Action::Start;
    const auto Refuse = CommandLine::Action::Refuse;
    QTest::newRow("none named") << QStringList() << true << false << Refuse;
    QTest::newRow("none named, a folder given")
        << QStringList { folder } << true << false << Refuse;
    QTest::newRow("one named") << QStringList { folder } << true << true << Start;
    // Choosing a platform, whether as -platform VALUE or --platform=VALUE, lifts the refusal even
    // when no display is named.
    QTest::newRow("a platform chosen")
        << QStringList { QStringLiteral("-platform"), QStringLiteral("offscreen"), folder } << true
        << false << Start;
    QTest::newRow("a platform chosen with =")
        << QStringList { QStringLiteral("--platform=offscreen") } << true << false << Start;
    // Another of Qt's options, unlike -platform, does not stand in for a display.
    QTest::newRow("another of Qt's options")
        << QStringList { QStringLiteral("-style"), QStringLiteral("Fusion") } << true << false
        << Refuse;
    QTest::newRow("no server needed") << QStringList { folder } << false << false << Start;
    // Help is answered before the display is looked at, so it prints even where a window could not
    // open.
    QTest::newRow("help needs none")
        << QStringList { QStringLiteral("--help") } << true << false << CommandLine::Action::Print;
}

// Qt would look for the display first and abort in English: the terminal is
// told in French, with an error code, and nothing starts.
void CommandLineTest::startNeedsADisplay()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, serverNeeded);
    QFETCH(bool, named);
    QFETCH(CommandLine::Action, action);
    // Builds argv by hand because parse and parseBytes in this file give no way to pass the
    // display facts.
    QByteArrayList bytes { "vimbrel" };
    for (const QString &argument : arguments)
        bytes << argument.toUtf8();

    const CommandLine line
        = CommandLine::parse(bytes, QStringLiteral("1.1.0"), { serverNeeded, named });

    QCOMPARE(line.action(), action);
    // Only a refusal has text and an empty start path to check; starting rows are checked on the
    // action alone.
    if (action == CommandLine::Action::Refuse) {
        QCOMPARE(line.exitCode(), 1);
        QCOMPARE(line.text(),
            QStringLiteral("vimbrel : aucun affichage trouvé (ni DISPLAY ni WAYLAND_DISPLAY n'est "
                           "défini) : la fenêtre ne peut pas s'ouvrir.\n"));
        QCOMPARE(line.startPath(), QString());
    }
}

void CommandLineTest::windowOpensWhereTheCommandLinePoints_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("unreadable"); // the platform refuses to read the path
    QTest::addColumn<QString>("drive");
    QTest::addColumn<QString>("dir");
    QTest::addColumn<QString>("previewed");
    QTest::addColumn<QString>("report"); // empty: no "form load" box; %1: the path

    // With no argument the stored location opens, and ana.gif is previewed as the only GIF in
    // /home/ana.
    QTest::newRow("no argument: the stored location")
        << QStringList() << false << StoredDrive << StoredDir << "ana.gif" << QString();
    // /media/usb/photos lies under the /media/usb drive, so that drive is selected. cat.gif is
    // listed before dog.gif, so it is the first GIF previewed.
    QTest::newRow("folder on another drive: that drive, first GIF")
        << QStringList { QStringLiteral("/media/usb/photos") } << false << "/media/usb"
        << "/media/usb/photos"
        << "cat.gif" << QString();
    // The trailing separator is dropped, so the folder expected is /opt/vimbrel without it.
    QTest::newRow("folder with a trailing separator")
        << QStringList { QStringLiteral("/opt/vimbrel/") } << false << "/"
        << "/opt/vimbrel"
        << "A.gif" << QString();
    QTest::newRow("GIF: its folder, that file rather than the first")
        << QStringList { QStringLiteral("/opt/vimbrel/b.gif") } << false << "/"
        << "/opt/vimbrel"
        << "b.gif" << QString();
    QTest::newRow("GIF at the root of another drive")
        << QStringList { QStringLiteral("/anim.gif") } << false << "/"
        << "/"
        << "anim.gif" << QString();
    // notes.txt lies in that folder but is not listed, so the first listed GIF, A.gif, is
    // previewed instead.
    QTest::newRow("file that is no GIF: its folder, first GIF")
        << QStringList { QStringLiteral("/opt/vimbrel/notes.txt") } << false << "/"
        << "/opt/vimbrel"
        << "A.gif" << QString();
    // Only the first path counts. A file with the upper-case extension C.GIF is still selected and
    // previewed.
    QTest::newRow("several paths: the first counts")
        << QStringList { QStringLiteral("/opt/vimbrel/C.GIF"), QStringLiteral("/media/usb") }
        << false << "/"
        << "/opt/vimbrel"
        << "C.GIF" << QString();
    QTest::newRow("a path after -- may look like an option")
        << QStringList { QStringLiteral("--"), QStringLiteral("/opt/vimbrel/b.gif") } << false
        << "/"
        << "/opt/vimbrel"
        << "b.gif" << QString();
    // gone.gif is not on the rig's disk. The report quotes the path exactly as it was given.
    QTest::newRow("missing path: reported, stored location")
        << QStringList { QStringLiteral("/media/usb/gone.gif") } << false << StoredDrive
        << StoredDir << "ana.gif"
        << "Fichier ou dossier introuvable : %1";
    // The folder exists; the refusal comes from the Locate failure scripted below.
    QTest::newRow("unreadable path: reported, stored location")
        << QStringList { QStringLiteral("/media/usb/photos") } << true << StoredDrive << StoredDir
        << "ana.gif"
        << "Accès refusé : %1";
}

// The first path opens its folder, on the drive that holds it, with the named
// GIF selected and previewed; a path that cannot be opened is reported in the
// start-up box and the stored location opens instead. Whatever opened is what
// the next start finds.
void CommandLineTest::windowOpensWhereTheCommandLinePoints()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, unreadable);
    QFETCH(QString, drive);
    QFETCH(QString, dir);
    QFETCH(QString, previewed);
    QFETCH(QString, report);

    // Paths in the form of the system the controller follows.
    for (QString &argument : arguments) {
        // Only arguments starting with '/' are rewritten, so "--" stays as it is. On Windows,
        // "/opt/vimbrel/b.gif" becomes "c:\\opt\\vimbrel\\b.gif".
        if (argument.startsWith(QLatin1Char('/')))
            argument = m_rig->path(argument);
    }
    // The expected drive and folder take the same form. previewed is a bare name and needs no
    // rewriting.
    drive = m_rig->path(drive);
    dir = m_rig->path(dir);
    // Every reporting row passes a single path, so the last argument is the rewritten path that
    // the box will quote.
    if (!report.isEmpty())
        report = report.arg(arguments.constLast());

    const CommandLine line = parse(arguments);
    QCOMPARE(line.action(), CommandLine::Action::Start);
    // The scripted failure carries the report as its text, so the box must show exactly the words
    // expected below.
    if (unreadable)
        m_rig->services.failOperation(
            ScriptedServices::Operation::Locate, Failure(Failure::PermissionDenied, report));
    // Scripted before the start, since the rig counts any dialog it was not told of as a fault.
    if (!report.isEmpty())
        m_rig->services.expectMessage(
            report, PlatformServices::Critical, QStringLiteral("form load"));

    // The start path must be set before form1Load, which start() runs after storing the fallback
    // location.
    m_rig->controller.setStartPath(line.startPath());
    m_rig->start(m_rig->path(StoredDrive), m_rig->path(StoredDir));

    const FakeWindowModel &model = m_rig->model;
    QCOMPARE(model.drive(), drive);
    QCOMPARE(model.dirPath(), dir);
    // The file list reads the same folder as the folder list, so its path equals dir.
    QCOMPARE(model.filePath(), dir);
    QCOMPARE(model.fileName(), previewed);
    // The previewed path is joined with the rig's separator, as the controller joins it.
    QCOMPARE(model.gifPath(), m_rig->join(dir, previewed));
    QCOMPARE(model.caption(), QStringLiteral("Vimbrel Mini-Gestionnaire de Gifs Animés v:1.1.0"));

    // Closing shows a thank-you information box. It is scripted first so that it counts as
    // expected.
    m_rig->services.expectMessageContaining(QStringLiteral("vous remercie"),
        PlatformServices::Information, QStringLiteral("***{:-) Kénavo"));
    // Unloading saves the location. DRIVE1 and DIR1 must hold what actually opened, which is the
    // stored values again in the fallback rows.
    m_rig->controller.form1Unload();
    QCOMPARE(m_rig->services.setting(
                 ControllerRig::App, ControllerRig::Section, QStringLiteral("DRIVE1")),
        drive);
    QCOMPARE(
        m_rig->services.setting(ControllerRig::App, ControllerRig::Section, QStringLiteral("DIR1")),
        dir);
}

// Runs the tests under a core application without widgets, so no display is needed.
QTEST_GUILESS_MAIN(CommandLineTest)
#include "CommandLineTest.moc"
