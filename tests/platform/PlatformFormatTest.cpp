// SPDX-License-Identifier: GPL-3.0-or-later

#include "QtPlatformServices.h"
#include "Sandbox.h"

// What the program knows about itself.
class PlatformFormatTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(Sandbox::isActive()); }

    void appRecord();

private:
    QtPlatformServices m_services;
};

// The record comes from the build's version, and the folder is the one that
// holds the running program.
void PlatformFormatTest::appRecord()
{
    const AppRecord record = m_services.appRecord();

    QCOMPARE(record.title, QStringLiteral("Vimbrel"));
    QCOMPARE(record.comments, QString::fromUtf8("Vimbrel Mini-Gestionnaire de Gifs Animés"));
    QCOMPARE(record.legalCopyright, QString::fromUtf8(EXPECTED_LEGAL_COPYRIGHT));
    QCOMPARE(record.major, qint16(EXPECTED_MAJOR));
    QCOMPARE(record.minor, qint16(EXPECTED_MINOR));
    QCOMPARE(record.revision, qint16(EXPECTED_REVISION));

    const QString folder = QFileInfo(QCoreApplication::applicationFilePath()).absolutePath();
    QCOMPARE(record.programFolder, QDir::toNativeSeparators(folder));
    QVERIFY(!record.programFolder.endsWith(QDir::separator()));
}

VIMBREL_SANDBOXED_TEST_MAIN(PlatformFormatTest)
#include "PlatformFormatTest.moc"
