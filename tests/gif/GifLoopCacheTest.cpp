// SPDX-License-Identifier: GPL-3.0-or-later

// Later passes of a looping GIF come from the loop cache and are the same
// frames, pixel for pixel, as the decoded first pass; a GIF whose pass does
// not fit the budget lets go of the cache early and streams from the file.
#include "GifDecoder.h"
#include "GifWriter.h"

#include <gif_lib.h>

#include <QFile>
#include <QtTest>

using vimbrel::GifDecoder;
using vimbrel::GifRect;
using vimbrel::testing::GifImage;
using vimbrel::testing::GifWriter;
using vimbrel::testing::Rgb;
using Status = GifDecoder::Status;

namespace {

// One composed frame as the decoder exposes it: a full canvas copy of the pixels plus the area,
// delay and index reported with it, so that two passes can be compared field by field.
struct Frame
{
    std::vector<std::uint32_t> pixels;
    GifRect changed;
    int delayMs = 0;
    int index = 0;
};

Frame frameOf(const GifDecoder &decoder)
{
    // Widening before multiplying keeps the product in size_t rather than int; the copy spans the
    // whole canvas, not just the changed area.
    const std::size_t count = std::size_t(decoder.width()) * std::size_t(decoder.height());
    return { std::vector<std::uint32_t>(decoder.pixels(), decoder.pixels() + count),
        decoder.changedArea(), decoder.delayMs(), decoder.frameIndex() };
}

// The frames of the pass the decoder stands at the start of.
std::vector<Frame> pass(GifDecoder &decoder)
{
    // The decoder already holds the first frame after opening or rewinding, so it is taken before
    // any decodeNext; any status other than Ok ends the loop, so a mid-pass error shows up in
    // compare as too few frames.
    std::vector<Frame> frames { frameOf(decoder) };
    while (decoder.decodeNext() == Status::Ok)
        frames.push_back(frameOf(decoder));
    return frames;
}

// Returns an empty string when the passes match and otherwise a message for the first difference
// found, which QVERIFY2 prints.
QString compare(const std::vector<Frame> &actual, const std::vector<Frame> &expected)
{
    if (actual.size() != expected.size())
        return QStringLiteral("%1 frames, expected %2").arg(actual.size()).arg(expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const Frame &a = actual[i];
        const Frame &e = expected[i];
        if (a.pixels != e.pixels)
            return QStringLiteral("frame %1: pixels differ").arg(i);
        if (a.changed != e.changed)
            return QStringLiteral("frame %1: changed area differs").arg(i);
        if (a.delayMs != e.delayMs || a.index != e.index)
            return QStringLiteral("frame %1: delay %2 index %3, expected %4 and %5")
                .arg(i)
                .arg(a.delayMs)
                .arg(a.index)
                .arg(e.delayMs)
                .arg(e.index);
    }
    return {};
}

// Every image has a graphic control block with delay 5, and its indices depend on the frame
// number, so neighbouring frames differ.
GifImage image(int left, int top, int width, int height, int frame)
{
    GifImage result;
    result.left = left;
    result.top = top;
    result.width = width;
    result.height = height;
    result.control = true;
    result.delay = 5;
    result.indices.resize(std::size_t(width) * std::size_t(height));
    for (std::size_t i = 0; i < result.indices.size(); ++i)
        result.indices[i] = std::uint8_t((i * 7 + std::size_t(frame) * 3) % 4);
    return result;
}

// Every way an image meets the canvas: interlaced, a local colour table,
// transparency, the three disposals, partly and wholly off the screen.
std::vector<std::uint8_t> mixedAnimation()
{
    const std::vector<Rgb> palette
        = { Rgb { 0, 0, 0 }, Rgb { 255, 0, 0 }, Rgb { 0, 255, 0 }, Rgb { 0, 0, 255 } };
    GifWriter writer(24, 20, palette);
    // A loop count of 0 here makes the animation loop, so the decoder has later passes to serve
    // from the cache.
    writer.addLoop("NETSCAPE2.0", 0);
    writer.addImage(image(0, 0, 24, 20, 0));
    GifImage interlaced = image(3, 2, 10, 13, 1);
    interlaced.interlaced = true;
    interlaced.localColours
        = { Rgb { 9, 9, 9 }, Rgb { 200, 100, 0 }, Rgb { 1, 2, 3 }, Rgb { 255, 255, 255 } };
    interlaced.disposal = DISPOSE_PREVIOUS;
    writer.addImage(interlaced);
    // Its left edge of 10 plus a width of 20 reaches 30, past the canvas width of 24, so the image
    // is partly off the screen.
    GifImage transparent = image(10, 5, 20, 8, 2);
    transparent.transparent = 2;
    transparent.disposal = DISPOSE_BACKGROUND;
    writer.addImage(transparent);
    // At (30, 30) the 4x4 image lies wholly outside the 24x20 canvas.
    writer.addImage(image(30, 30, 4, 4, 3));
    GifImage kept = image(0, 12, 6, 6, 4);
    kept.disposal = DISPOSE_DO_NOT;
    writer.addImage(kept);
    std::vector<std::uint8_t> bytes = writer.finish();
    // On a writer failure the empty result makes the test's isEmpty check fail instead of decoding
    // broken bytes.
    return writer.ok() ? bytes : std::vector<std::uint8_t>();
}

// 20 full frames of 64x64: 80 KiB of indices in one pass.
std::vector<std::uint8_t> fullFrames()
{
    std::vector<Rgb> palette(256);
    for (int i = 0; i < 256; ++i)
        palette[std::size_t(i)] = Rgb { std::uint8_t(i), std::uint8_t(i * 5), std::uint8_t(~i) };
    GifWriter writer(64, 64, palette);
    writer.addLoop("NETSCAPE2.0", 0);
    for (int frame = 0; frame < 20; ++frame) {
        GifImage full = image(0, 0, 64, 64, frame);
        for (std::size_t i = 0; i < full.indices.size(); ++i)
            full.indices[i] = std::uint8_t(i / 3 + std::size_t(frame) * 11);
        writer.addImage(full);
    }
    std::vector<std::uint8_t> bytes = writer.finish();
    return writer.ok() ? bytes : std::vector<std::uint8_t>();
}

QByteArray suiteFile(const char *name)
{
    // An unreadable or missing suite file gives an empty array, which the test rejects before
    // decoding.
    QFile file(QStringLiteral(GIF_SUITE_DIR "/%1.gif").arg(QLatin1String(name)));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class GifLoopCacheTest : public QObject
{
    Q_OBJECT

private slots:
    void laterPassesRepeatTheFirst_data();
    void laterPassesRepeatTheFirst();
    void passOverTheBudgetIsDroppedEarlyAndStreamed();
};

void GifLoopCacheTest::laterPassesRepeatTheFirst_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("cached");

    for (const char *name :
        { "animated_loop", "animated_loop_interlaced", "animated_loop_variable_delay",
            "animated_transparent_loop", "animated_transparent_firstframerestoreprev_loop",
            "animated_transparent_frame_norestore_loop",
            "animated_transparent_frame_restorebackground_loop",
            "animated_transparent_frame_restoreprev_loop",
            "animated_transparent_loop_frames_out_of_bounds",
            "animated_transparent_restoreprev_loop" })
        QTest::newRow(name) << suiteFile(name) << true;
    const std::vector<std::uint8_t> mixed = mixedAnimation();
    QTest::newRow("every disposal, interlaced, off the screen")
        << QByteArray(reinterpret_cast<const char *>(mixed.data()), int(mixed.size())) << true;
    // Played once, or a single image: nothing would ever be replayed.
    QTest::newRow("no loop extension") << suiteFile("animated_noloop") << false;
    QTest::newRow("still image") << suiteFile("static_transparent") << false;
}

void GifLoopCacheTest::laterPassesRepeatTheFirst()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, cached);
    QVERIFY(!bytes.isEmpty());
    const auto *data = reinterpret_cast<const unsigned char *>(bytes.constData());

    GifDecoder decoder;
    QCOMPARE(decoder.openMemory(data, std::size_t(bytes.size())), Status::Ok);
    const std::vector<Frame> first = pass(decoder);
    QCOMPARE(decoder.loopCache().isComplete(), cached);
    if (!cached) {
        // With no cache kept, it must also hold no bytes.
        QCOMPARE(decoder.loopCache().bytes(), std::size_t(0));
        return;
    }
    // Twice: a replay must leave nothing behind that changes the next one.
    for (int replay = 0; replay < 2; ++replay) {
        // After a complete cached pass, rewinding must switch the decoder to replaying instead of
        // reading the file.
        QCOMPARE(decoder.rewind(), Status::Ok);
        QVERIFY(decoder.isReplaying());
        const QString diff = compare(pass(decoder), first);
        QVERIFY2(diff.isEmpty(), qPrintable(diff));
    }
}

void GifLoopCacheTest::passOverTheBudgetIsDroppedEarlyAndStreamed()
{
    const std::vector<std::uint8_t> bytes = fullFrames();
    QVERIFY(!bytes.empty());

    // With the default budget the whole pass fits, so this decoder's own pass is the reference
    // that the budget-limited decoder must equal.
    GifDecoder reference;
    QCOMPARE(reference.openMemory(bytes.data(), bytes.size()), Status::Ok);
    const std::vector<Frame> expected = pass(reference);
    QVERIFY(reference.loopCache().isComplete());

    GifDecoder decoder;
    // Room for a few frames of the twenty: the first one shows the pass will
    // not fit, and nothing is held from then on.
    decoder.setLoopCacheBudget(20 * 1024);
    QCOMPARE(decoder.openMemory(bytes.data(), bytes.size()), Status::Ok);
    // Recording has already stopped right after open, before any further frame is decoded.
    QVERIFY(!decoder.loopCache().isRecording());
    QCOMPARE(decoder.loopCache().bytes(), std::size_t(0));
    QString diff = compare(pass(decoder), expected);
    QVERIFY2(diff.isEmpty(), qPrintable(diff));
    QVERIFY(!decoder.loopCache().isComplete());

    QCOMPARE(decoder.rewind(), Status::Ok);
    // With the cache dropped, the rewind streams from the bytes again rather than replaying, yet
    // it must still give the same frames.
    QVERIFY(!decoder.isReplaying());
    diff = compare(pass(decoder), expected);
    QVERIFY2(diff.isEmpty(), qPrintable(diff));
    // Even after a second pass nothing is held, so recording did not start again on rewind.
    QCOMPARE(decoder.loopCache().bytes(), std::size_t(0));
}

QTEST_GUILESS_MAIN(GifLoopCacheTest)
#include "GifLoopCacheTest.moc"
