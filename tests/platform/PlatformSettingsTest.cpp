// SPDX-License-Identifier: GPL-3.0-or-later

#include "QtPlatformServices.h"
#include "Sandbox.h"

#include <QFile>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSettings>

#ifndef Q_OS_WIN
#include <unistd.h>
#endif

// The two settings that survive the program, in the user's configuration
// folder, written and read through a real INI file.
class PlatformSettingsTest : public QObject
{
    Q_OBJECT

private slots:
    // Stops the whole class before any setting is written if the sandbox did not take hold,
    // because a failing initTestCase ends the run.
    void initTestCase() { QVERIFY(Sandbox::isActive()); }

    void roundTrip_data();
    void roundTrip();
    void defaultWhenAbsent();
    void damagedFile_data();
    void damagedFile();
    void failedWriteIsReported();
    void readOnlyFileIsReported();

private:
    // The file the services are expected to use for an application is the sandbox's config folder,
    // then the application, then Vimbrel.ini; for example config/QUORVEL/Vimbrel.ini. The file
    // name never depends on the section.
    static QString iniPath(const QString &application)
    {
        return Sandbox::configFolder() + QLatin1Char('/') + application
            + QStringLiteral("/Vimbrel.ini");
    }
    static bool writeFile(const QString &path, const QByteArray &content);

    QtPlatformServices m_services;
};

// Creates the missing folders first. Their result is not checked, because a failure shows up as a
// failed open. A short write also gives false.
bool PlatformSettingsTest::writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

void PlatformSettingsTest::roundTrip_data()
{
    QTest::addColumn<QString>("drive");
    QTest::addColumn<QString>("folder");

    // Each row holds text that INI storage could alter: non-ASCII letters, backslashes, commas,
    // quotes, equals signs, brackets, comment signs, blanks at the ends, and the empty string.
    QTest::newRow("accents and blanks")
        << "/" << QString::fromUtf8("/home/élodie/Mes GIFs animés/été 2026");
    QTest::newRow("windows drive") << "c:\\" << QString::fromUtf8("c:\\Program Files\\Vimbrel");
    QTest::newRow("commas, quotes, equals")
        << "/media/clé" << QStringLiteral("/tmp/a, b \"c\" ; d=e [f] #g");
    QTest::newRow("blanks at the ends") << " / " << QStringLiteral("  /tmp/x  ");
    QTest::newRow("empty") << ""
                           << "";
}

// What is written is read back, and it is on disk where the user's
// configuration lives, in the section named after the program.
void PlatformSettingsTest::roundTrip()
{
    QFETCH(QString, drive);
    QFETCH(QString, folder);
    const QString application = QStringLiteral("QUORVEL");
    const QString section = QStringLiteral("Vimbrel");

    m_services.writeSetting(application, section, QStringLiteral("DRIVE1"), drive);
    m_services.writeSetting(application, section, QStringLiteral("DIR1"), folder);

    // The "?" fallback tells an absent key from a stored empty text, so in the "empty" row the
    // read must give "" and not "?".
    QCOMPARE(m_services.readSetting(application, section, QStringLiteral("DRIVE1"), "?"), drive);
    QCOMPARE(m_services.readSetting(application, section, QStringLiteral("DIR1"), "?"), folder);

    // Read a copy of the file, which no settings object of this process
    // has cached.
    const QString copy = Sandbox::configFolder() + QStringLiteral("/copy.ini");
    // QFile::copy does not overwrite, so the copy from an earlier row is removed first.
    QFile::remove(copy);
    QVERIFY(QFile::copy(iniPath(application), copy));
    QSettings onDisk(copy, QSettings::IniFormat);
    // The file holds exactly one group, the program's section, and no other group such as
    // "General".
    QCOMPARE(onDisk.childGroups(), QStringList { section });
    QCOMPARE(onDisk.value(QStringLiteral("Vimbrel/DRIVE1")).toString(), drive);
    QCOMPARE(onDisk.value(QStringLiteral("Vimbrel/DIR1")).toString(), folder);
}

void PlatformSettingsTest::defaultWhenAbsent()
{
    const QString key = QStringLiteral("DIR1");
    const QString fallback = QString::fromUtf8("/défaut");

    QCOMPARE(
        m_services.readSetting(QStringLiteral("NEVER"), QStringLiteral("Vimbrel"), key, fallback),
        fallback);
    // Reading an absent setting must not create the file.
    QVERIFY(!QFile::exists(iniPath(QStringLiteral("NEVER"))));

    // DIR1 exists here only under another section, so the fallback must come back, because keys
    // are looked up within the requested section only.
    QVERIFY(writeFile(
        iniPath(QStringLiteral("OTHER")), "[Autre]\nDIR1=/ailleurs\n[Vimbrel]\nDRIVE1=/\n"));
    QCOMPARE(
        m_services.readSetting(QStringLiteral("OTHER"), QStringLiteral("Vimbrel"), key, fallback),
        fallback);
}

void PlatformSettingsTest::damagedFile_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("warning");

    // The same text is passed as the fallback at the read below, so rows expecting it show that
    // the read fell back.
    const QString fallback = QStringLiteral("<défaut>");
    // The value is not plain text here, so the read gives the fallback. A non-empty warning is a
    // message the read must print.
    QTest::newRow("binary garbage")
        << QByteArray("\xff\xfe\x00\x01\x02[\x00=\xff\n\x7f", 11) << fallback << "";
    QTest::newRow("garbage before a good line")
        << QByteArray("\xff\xfe\x00\x01\n", 5) + "[Vimbrel]\nDIR1=/bon\n"
        << QStringLiteral("/bon") << "";
    // Unquoted commas still give back the whole text as written; for example "/a,,b ,c," keeps its
    // empty items and its blank, while the blanks around "=" are dropped.
    QTest::newRow("unquoted comma reads as a list")
        << QByteArray("[Vimbrel]\nDIR1=/mes gifs, les meilleurs\n")
        << QStringLiteral("/mes gifs, les meilleurs") << "";
    QTest::newRow("unquoted comma, no blanks")
        << QByteArray("[Vimbrel]\nDIR1=/data/x,y\n") << QStringLiteral("/data/x,y") << "";
    QTest::newRow("commas in a row and at the end")
        << QByteArray("[Vimbrel]\nDIR1 = /a,,b ,c,\n") << QStringLiteral("/a,,b ,c,") << "";
    QTest::newRow("same key in another section first")
        << QByteArray("[Autre]\nDIR1=/faux,chemin\n[Vimbrel]\nDIR1=/vrai,chemin\n")
        << QStringLiteral("/vrai,chemin") << "";
    QTest::newRow("byte array") << QByteArray("[Vimbrel]\nDIR1=@ByteArray(\x01\xff)\n") << fallback
                                << "";
    QTest::newRow("typed value") << QByteArray("[Vimbrel]\nDIR1=@Rect(1 2 3 4)\n") << fallback
                                 << "";
    QTest::newRow("broken variant") << QByteArray("[Vimbrel]\nDIR1=@Variant(\\0\\0\\0\\x7f\\xff)\n")
                                    << fallback << "QVariant::load: unknown user type";
    // A section header without its closing bracket still lets DIR1 be found under Vimbrel.
    QTest::newRow("unclosed section")
        << QByteArray("[Vimbrel\nDIR1=/x\n") << QStringLiteral("/x") << "";
}

// Whatever the file holds, reading gives a text and writing repairs the key.
void PlatformSettingsTest::damagedFile()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, expected);
    QFETCH(QString, warning);

    // A fresh file per row: settings objects of this process cache by name.
    const QString application
        = QStringLiteral("DAMAGED%1").arg(QTest::currentDataTag()).remove(' ');
    // The row "binary garbage", for example, writes DAMAGEDbinarygarbage/Vimbrel.ini.
    QVERIFY(writeFile(iniPath(application), content));
    const QString section = QStringLiteral("Vimbrel");
    // The warning is escaped so that it matches as literal text. If the read does not print it,
    // the test fails.
    if (!warning.isEmpty())
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QRegularExpression::escape(warning)));

    QCOMPARE(m_services.readSetting(
                 application, section, QStringLiteral("DIR1"), QString::fromUtf8("<défaut>")),
        expected);

    // Writing over the damaged file must succeed, and the key then reads back as the new value.
    m_services.writeSetting(
        application, section, QStringLiteral("DIR1"), QStringLiteral("/réparé"));
    QCOMPARE(m_services.readSetting(application, section, QStringLiteral("DIR1"), QString()),
        QString::fromUtf8("/réparé"));
}

// The folder for the settings is taken by a file: the write cannot happen,
// and the caller hears of it.
void PlatformSettingsTest::failedWriteIsReported()
{
    // A plain file named BLOCKED stands where the folder holding BLOCKED/Vimbrel.ini would have to
    // be created.
    const QString blocker = Sandbox::configFolder() + QStringLiteral("/BLOCKED");
    QVERIFY(writeFile(blocker, "not a folder"));

    try {
        m_services.writeSetting(QStringLiteral("BLOCKED"), QStringLiteral("Vimbrel"),
            QStringLiteral("DIR1"), QStringLiteral("/tmp"));
        QFAIL("the write was not reported as failed");
    } catch (const Failure &failure) {
        QCOMPARE(failure.number(), int(Failure::SettingsWriteFailed));
        // The description names the INI file that could not be written, with native separators.
        QCOMPARE(failure.description(),
            QString::fromUtf8("Impossible d'enregistrer les réglages : le fichier « %1 » ne "
                              "peut pas être écrit.")
                .arg(QDir::toNativeSeparators(blocker + QStringLiteral("/Vimbrel.ini"))));
    }
    // The blocking file keeps its bytes and is not replaced by a folder.
    QFile file(blocker);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("not a folder"));
}

// A read-only settings file, damaged or not, is reported too: a damaged
// file must not hide the refused write.
void PlatformSettingsTest::readOnlyFileIsReported()
{
#ifndef Q_OS_WIN
    if (::geteuid() == 0)
        QSKIP("permission bits do not stop root");
#endif
    if (runsUnderWine())
        QSKIP("Wine writes over a read-only file where Windows refuses");
    // One well-formed file and one with an unclosed section. The names come from their sizes, 18
    // and 17 bytes, so each gets its own file.
    for (const QByteArray &content :
        { QByteArray("[Vimbrel]\nDIR1=/x\n"), QByteArray("[Vimbrel\nDIR1=/x\n") }) {
        const QString application = QStringLiteral("READONLY%1").arg(content.size());
        const QString path = iniPath(application);
        QVERIFY(writeFile(path, content));
        QFile file(path);
        const QFile::Permissions writable = file.permissions();
        QVERIFY(file.setPermissions(QFile::ReadOwner));
        QFile folder(QFileInfo(path).absolutePath());
        const QFile::Permissions folderWritable = folder.permissions();
        // The folder is made read-only too, so the write cannot succeed either in place or through
        // a new file beside it.
        QVERIFY(folder.setPermissions(QFile::ReadOwner | QFile::ExeOwner));
        // Permissions are restored at the end of each pass, including when a failed check returns
        // early, so the sandbox can be removed.
        const auto restore = qScopeGuard([&] {
            folder.setPermissions(folderWritable);
            file.setPermissions(writable);
        });

        try {
            m_services.writeSetting(application, QStringLiteral("Vimbrel"), QStringLiteral("DIR1"),
                QStringLiteral("/y"));
            QFAIL("the write was not reported as failed");
        } catch (const Failure &failure) {
            QCOMPARE(failure.number(), int(Failure::SettingsWriteFailed));
        }
        // The refused write leaves the file's bytes exactly as they were.
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), content);
        file.close();
    }
}

VIMBREL_SANDBOXED_TEST_MAIN(PlatformSettingsTest)
#include "PlatformSettingsTest.moc"
