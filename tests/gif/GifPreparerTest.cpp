// SPDX-License-Identifier: GPL-3.0-or-later

// The preparer keeps ready only the files it was last asked for, hands over
// a decoder whose first frame is the file's, and never one for a file that
// changed since, nor one over its share of the budget.
#include "GifPreparer.h"
#include "GifWriter.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cmath>

using vimbrel::GifDecoder;
using vimbrel::GifPreparer;
using vimbrel::testing::GifImage;
using vimbrel::testing::GifWriter;
using vimbrel::testing::Rgb;

namespace {

const std::vector<Rgb> Palette = { Rgb { 0, 0, 0 }, Rgb { 255, 0, 0 }, Rgb { 0, 255, 0 } };

std::string native(const QString &path)
{
    return QFile::encodeName(path).toStdString();
}

// Two frames of one colour each, the first `first`.
std::string writeGif(const QDir &dir, const QString &name, int side, std::uint8_t first)
{
    GifWriter writer(side, side, Palette);
    writer.addLoop("NETSCAPE2.0", 0);
    GifImage image;
    image.width = image.height = side;
    image.control = true;
    image.delay = 10;
    image.indices = GifWriter::fill(side, side, first);
    writer.addImage(image);
    image.indices = GifWriter::fill(side, side, 0);
    writer.addImage(image);
    writer.finish();
    const std::string path = native(dir.filePath(name));
    return writer.save(path) ? path : std::string();
}

std::vector<std::string> sorted(std::vector<std::string> paths)
{
    std::sort(paths.begin(), paths.end());
    return paths;
}

} // namespace

class GifPreparerTest : public QObject
{
    Q_OBJECT

private slots:
    void keepsOnlyWhatWasLastAskedFor();
    void changedOrOversizedFilesAreNotHandedOver();
};

void GifPreparerTest::keepsOnlyWhatWasLastAskedFor()
{
    QTemporaryDir dir;
    const std::string a = writeGif(QDir(dir.path()), QStringLiteral("a.gif"), 8, 1);
    const std::string b = writeGif(QDir(dir.path()), QStringLiteral("b.gif"), 8, 2);
    const std::string c = writeGif(QDir(dir.path()), QStringLiteral("c.gif"), 8, 1);
    QVERIFY(!a.empty() && !b.empty() && !c.empty());

    GifPreparer preparer;
    preparer.prepare({ a, b });
    QTRY_COMPARE(sorted(preparer.readyPaths()), sorted({ a, b }));
    preparer.prepare({ b, c });
    QTRY_COMPARE(sorted(preparer.readyPaths()), sorted({ b, c }));
    QVERIFY(!preparer.take(a));

    const std::unique_ptr<GifDecoder> decoder = preparer.take(b);
    QVERIFY(decoder);
    QCOMPARE(decoder->frameIndex(), 0);
    QCOMPARE(decoder->pixels()[0], 0xff00ff00u);
    // Taken means no longer held; and it plays on from its first frame.
    QCOMPARE(preparer.readyPaths(), std::vector<std::string> { c });
    QCOMPARE(decoder->decodeNext(), GifDecoder::Status::Ok);
    QCOMPARE(decoder->pixels()[0], 0xff000000u);

    preparer.prepare({});
    QTRY_VERIFY(preparer.readyPaths().empty());
}

void GifPreparerTest::changedOrOversizedFilesAreNotHandedOver()
{
    QTemporaryDir dir;
    const QDir folder(dir.path());
    const std::string a = writeGif(folder, QStringLiteral("a.gif"), 8, 1);
    const std::string b = writeGif(folder, QStringLiteral("b.gif"), 8, 1);
    // Its canvas alone is over one file's share.
    const int side = int(std::sqrt(double(GifPreparer::shareBytes()) / 4.0)) + 1;
    const std::string big = writeGif(folder, QStringLiteral("big.gif"), side, 1);
    QVERIFY(!a.empty() && !b.empty() && !big.empty());

    GifPreparer preparer;
    preparer.prepare({ a, b });
    QTRY_COMPARE(sorted(preparer.readyPaths()), sorted({ a, b }));
    // Another file renamed over a; b rewritten in place.
    QVERIFY(QFile::remove(QString::fromStdString(a)));
    QVERIFY(QFile::rename(QString::fromStdString(big), QString::fromStdString(a)));
    QVERIFY(writeGif(folder, QStringLiteral("b.gif"), 40, 2) == b);
    QVERIFY(!preparer.take(a));
    QVERIFY(!preparer.take(b));

    // Refused for its size, while a small one after it gets ready.
    const std::string c = writeGif(folder, QStringLiteral("c.gif"), 8, 1);
    preparer.prepare({ a, c });
    QTRY_COMPARE(preparer.readyPaths(), std::vector<std::string> { c });
    QVERIFY(!preparer.take(a));
}

QTEST_GUILESS_MAIN(GifPreparerTest)
#include "GifPreparerTest.moc"
