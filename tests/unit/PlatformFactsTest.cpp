// SPDX-License-Identifier: GPL-3.0-or-later

#include "ControllerRig.h"

#include <QtTest>

// The controller on another system's rules, run here: paths joined with that
// system's separator, its default drive, its file manager.
class PlatformFactsTest : public QObject
{
    Q_OBJECT

private slots:
    void rootPathsAndFileManager_data();
    void rootPathsAndFileManager();
    void namesWindowsRefusesAreFileNamesOnUnix_data();
    void namesWindowsRefusesAreFileNamesOnUnix();
};

void PlatformFactsTest::rootPathsAndFileManager_data()
{
    QTest::addColumn<PlatformFacts>("facts");
    QTest::addColumn<QString>("root");
    QTest::addColumn<QString>("fullPath");
    QTest::addColumn<QString>("program");

    QTest::newRow("unix") << PlatformFacts::forUnix() << "/"
                          << "//name.gif"
                          << "xdg-open";
    QTest::newRow("windows") << PlatformFacts::forWindows() << "c:\\"
                             << "c:\\\\name.gif"
                             << "explorer.exe";
}

// With no stored drive the start takes the system's default one; at a root
// the path holds the separator twice, as the rule says, and the file manager
// gets it as its one argument.
void PlatformFactsTest::rootPathsAndFileManager()
{
    QFETCH(PlatformFacts, facts);
    QFETCH(QString, root);
    QFETCH(QString, fullPath);
    QFETCH(QString, program);

    ControllerRig rig(facts);
    rig.disk.addDrive(root);
    rig.disk.addFolder(root, { QStringLiteral("name.gif") });
    rig.start();
    QCOMPARE(rig.model.drive(), root);

    rig.model.userOpenFolder(root);
    rig.model.userClickFile(int(rig.model.files().indexOf(QStringLiteral("name.gif"))));
    QCOMPARE(rig.model.text1(), fullPath);
    QCOMPARE(rig.controller.FullPath(), fullPath);

    rig.controller.frame2DoubleClick();
    rig.model.userDoubleClickFile(rig.model.listIndex());
    const QList<ScriptedServices::Launch> launches = rig.services.launches();
    QCOMPARE(launches.size(), 2);
    QCOMPARE(launches.at(0).program, program);
    QCOMPARE(launches.at(0).arguments, QStringList { fullPath });
    QCOMPARE(launches.at(1).program, program);
    QCOMPARE(launches.at(1).arguments, QStringList { root });
    VERIFY_RIG_CLEAN(rig);
}

void PlatformFactsTest::namesWindowsRefusesAreFileNamesOnUnix_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("listed");

    QTest::newRow("colon") << "c:b.gif" << QStringList { "c:b.gif" };
    QTest::newRow("device name") << "nul.gif" << QStringList { "nul.gif" };
    QTest::newRow("trailing space") << "a.gif " << QStringList();
    QTest::newRow("trailing dot") << "a.gif." << QStringList();
}

// What Windows refuses in a name, Unix takes: the file is renamed (and
// leaves the list when its name no longer ends in ".gif").
void PlatformFactsTest::namesWindowsRefusesAreFileNamesOnUnix()
{
    QFETCH(QString, name);
    QFETCH(QStringList, listed);

    ControllerRig rig(PlatformFacts::forUnix());
    rig.startIn(QStringLiteral("/home/ana"));
    rig.model.userClickFile(0);
    rig.services.expectInput(QStringLiteral("Modifier le nom du GIF ?"),
        QStringLiteral("MODIFICATION"), QStringLiteral("ana.gif"), name);
    rig.controller.mnuRenClick();
    QVERIFY(rig.disk.fileExists(rig.join(QStringLiteral("/home/ana"), name)));
    QCOMPARE(rig.model.files(), listed);
    VERIFY_RIG_CLEAN(rig);
}

QTEST_GUILESS_MAIN(PlatformFactsTest)
#include "PlatformFactsTest.moc"
