// SPDX-License-Identifier: GPL-3.0-or-later

#include "DriveMemory.h"
#include "FolderReader.h"
#include "ImageNames.h"

#include <QTest>

// The folder rules the lists and the controller's fakes share, without a
// widget or a disk.
class FolderRulesTest : public QObject
{
    Q_OBJECT

private slots:
    void listsImageNames_data();
    void listsImageNames();
    void sortsByNameIgnoringCase();
    void remembersTheLastFolderByDrive();
};

// The rows cover the suffix in any case, a non-ASCII base name, names that begin with a dot, other
// suffixes, and a suffix that only appears inside the name or lacks its dot.
void FolderRulesTest::listsImageNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("listed");
    QTest::newRow("lower case") << "a.gif" << true;
    QTest::newRow("upper case") << "A.GIF" << true;
    QTest::newRow("mixed case") << "c.Gif" << true;
    QTest::newRow("accented") << QString::fromUtf8("Été.gif") << true;
    QTest::newRow("only the suffix") << ".gif" << false;
    QTest::newRow("dot file") << ".hidden.gif" << false;
    QTest::newRow("other image") << "d.png" << false;
    QTest::newRow("suffix inside") << "e.gif.png" << false;
    QTest::newRow("no dot") << "nogif" << false;
    QTest::newRow("bare word") << "gif" << false;
    QTest::newRow("accent in the suffix") << QString::fromUtf8("x.gïf") << false;
}

void FolderRulesTest::listsImageNames()
{
    QFETCH(QString, name);
    QFETCH(bool, listed);
    QCOMPARE(ImageNames::isListed(name), listed);
    // The reader matches raw names from the file system: same answer.
    const QByteArray raw = name.toUtf8();
    // The raw check gets the name as UTF-8 bytes with an explicit length, so the accented rows
    // show that multi-byte characters in the base name pass and one in the suffix does not.
    QCOMPARE(!ImageNames::isHidden(raw.constData())
            && ImageNames::matchesPattern(raw.constData(), size_t(raw.size())),
        listed);
}

void FolderRulesTest::sortsByNameIgnoringCase()
{
    // A.gif and a.gif are equal once case is ignored. The long pair is ordered by its last digit
    // rather than by its case. The accented name sorts after C.
    const QStringList names = { "b.gif", "A.gif", "a.gif", "abcdefghij2.gif", "ABCDEFGHIJ1.gif",
        QString::fromUtf8("é.gif"), "C.gif" };
    QCOMPARE(FolderNames::sorted(names).toStringList(),
        QStringList({ "A.gif", "a.gif", "ABCDEFGHIJ1.gif", "abcdefghij2.gif", "b.gif", "C.gif",
            QString::fromUtf8("é.gif") }));
}

void FolderRulesTest::remembersTheLastFolderByDrive()
{
    DriveMemory memory;
    // A drive never visited gives an empty string.
    QCOMPARE(memory.lastVisited(QStringLiteral("/media/usb")), QString());
    memory.visit(QStringLiteral("/media/usb"), QStringLiteral("/media/usb/photos"));
    memory.visit(QStringLiteral("/"), QStringLiteral("/home"));
    // The same mount point with a trailing slash counts as the same drive, so this visit replaces
    // the first one.
    memory.visit(QStringLiteral("/media/usb/"), QStringLiteral("/media/usb/photos/2024"));
    QCOMPARE(
        memory.lastVisited(QStringLiteral("/media/usb")), QStringLiteral("/media/usb/photos/2024"));
    // The visit under / neither changed the USB drive's entry nor was changed by it.
    QCOMPARE(memory.lastVisited(QStringLiteral("/")), QStringLiteral("/home"));
    // Only a drive's own mount point leads back.
    QCOMPARE(memory.lastVisited(QStringLiteral("/media/usb/photos")), QString());
}

// Appless: the rules need no application object, so none is built.
QTEST_APPLESS_MAIN(FolderRulesTest)
#include "FolderRulesTest.moc"
