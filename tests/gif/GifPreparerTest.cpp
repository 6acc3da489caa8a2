// SPDX-License-Identifier: GPL-3.0-or-later

// The preparer keeps ready only the files it was last asked for, hands over
// a decoder whose first frame is the file's, and never one for a file that
// changed since, nor one over its share of the budget; a file let go of and
// asked for again while it was being opened still gets ready.
#include "GifPreparer.h"
#include "GifWriter.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <thread>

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

// One pixel whose image data runs on for `extra` bytes after its end code:
// reading it, block after block, takes the thread a while.
std::string writeSlowGif(const QDir &dir, const QString &name, std::size_t extra)
{
    QByteArray bytes("GIF89a\x01\x00\x01\x00\x80\x00\x00"
                     "\x00\x00\x00\xff\x00\x00"
                     "\x2c\x00\x00\x00\x00\x01\x00\x01\x00\x00"
                     "\x02\x02\x44\x01",
        13 + 6 + 10 + 4);
    const QByteArray block = QByteArray(1, char(255)) + QByteArray(255, '\0');
    bytes.reserve(bytes.size() + qsizetype(extra / 255 + 1) * block.size() + 2);
    for (std::size_t written = 0; written < extra; written += 255)
        bytes += block;
    bytes += QByteArray("\x00\x3b", 2);
    QFile file(dir.filePath(name));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return std::string();
    return native(file.fileName());
}

// Whether some descriptor of this process is open on `path`.
bool heldOpen(const std::string &path)
{
    const QString target = QFileInfo(QString::fromStdString(path)).canonicalFilePath();
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QFileInfo &fd :
        fds.entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        if (fd.symLinkTarget() == target)
            return true;
    }
    return false;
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
    void fileAskedForAgainWhileOpeningGetsReady();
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

// Let go of, then asked for again before the thread saw it go: the open it
// gave up was not the file's fault, so the file is opened again.
void GifPreparerTest::fileAskedForAgainWhileOpeningGetsReady()
{
#ifndef Q_OS_LINUX
    QSKIP("Needs /proc to see the thread opening the file");
#endif
    QTemporaryDir dir;
    const std::string slow = writeSlowGif(QDir(dir.path()), QStringLiteral("slow.gif"), 16 << 20);
    QVERIFY(!slow.empty());

    GifPreparer preparer;
    preparer.prepare({ slow });
    // Nothing is ready yet while the file is open: the thread is reading it.
    QDeadlineTimer deadline(5000);
    while (!heldOpen(slow) && !deadline.hasExpired())
        std::this_thread::yield();
    QVERIFY(heldOpen(slow));
    QVERIFY(preparer.readyPaths().empty());
    preparer.prepare({});
    preparer.prepare({ slow });
    QTRY_COMPARE_WITH_TIMEOUT(preparer.readyPaths(), std::vector<std::string> { slow }, 5000);
    const std::unique_ptr<GifDecoder> decoder = preparer.take(slow);
    QVERIFY(decoder);
    QCOMPARE(decoder->pixels()[0], 0xff000000u);
}

QTEST_GUILESS_MAIN(GifPreparerTest)
#include "GifPreparerTest.moc"
