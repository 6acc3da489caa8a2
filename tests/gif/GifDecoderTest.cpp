// SPDX-License-Identifier: GPL-3.0-or-later

// The decoder composes each image of a GIF into the frame a browser shows,
// keeps each image's own delay, finds the loop count, and refuses what it
// cannot show before spending memory on it.
#include "GifDecoder.h"
#include "GifWriter.h"
#include "GiflibReference.h"

#include <gif_lib.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <future>
#include <tuple>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

using vimbrel::GifDecoder;
using vimbrel::GifRect;
using vimbrel::testing::GifImage;
using vimbrel::testing::GifWriter;
using vimbrel::testing::Rgb;
using Status = GifDecoder::Status;

// Lets GifDecoder::Status be a QTest data column, as refusals_data uses it.
Q_DECLARE_METATYPE(GifDecoder::Status)

namespace {

// Canvas pixels are 32-bit ARGB with alpha in the top byte: fully transparent is zero, and the
// colours below are opaque.
constexpr std::uint32_t Transparent = 0;
constexpr std::uint32_t Black = 0xff000000u;
constexpr std::uint32_t Red = 0xffff0000u;
constexpr std::uint32_t Green = 0xff00ff00u;
constexpr std::uint32_t Blue = 0xff0000ffu;
constexpr std::uint32_t White = 0xffffffffu;

// Indices 0 to 3 are black, red, green and blue; most tests write their images against this global
// table.
const std::vector<Rgb> Palette
    = { Rgb { 0, 0, 0 }, Rgb { 255, 0, 0 }, Rgb { 0, 255, 0 }, Rgb { 0, 0, 255 } };

QImage canvasImage(const GifDecoder &decoder)
{
    // Wraps the canvas, four bytes a pixel and width * 4 bytes a row, then copy() gives the image
    // its own pixels, so later decoding does not change what was captured.
    return QImage(reinterpret_cast<const uchar *>(decoder.pixels()), decoder.width(),
        decoder.height(), decoder.width() * 4, QImage::Format_ARGB32)
        .copy();
}

std::uint32_t pixelAt(const GifDecoder &decoder, int x, int y)
{
    // Row-major index in size_t, so that y * width cannot overflow int on wide canvases such as
    // the 65535-pixel strip.
    return decoder.pixels()[std::size_t(y) * std::size_t(decoder.width()) + std::size_t(x)];
}

// Empty when equal; transparent pixels are compared by their alpha only.
QString difference(const QImage &actual, const QImage &expected)
{
    // Sizes are compared first, since pixel() past the smaller image would read outside it.
    if (actual.size() != expected.size())
        return QStringLiteral("size %1x%2, expected %3x%4")
            .arg(actual.width())
            .arg(actual.height())
            .arg(expected.width())
            .arg(expected.height());
    for (int y = 0; y < expected.height(); ++y) {
        for (int x = 0; x < expected.width(); ++x) {
            const QRgb want = expected.pixel(x, y);
            const QRgb got = actual.pixel(x, y);
            // Where the expected alpha is 0, any fully transparent pixel matches whatever RGB it
            // carries, so the colour a reference PNG stores under alpha 0 does not matter.
            const bool same = qAlpha(want) == 0 ? qAlpha(got) == 0 : got == want;
            if (!same)
                return QStringLiteral("pixel (%1,%2) is %3, expected %4")
                    .arg(x)
                    .arg(y)
                    .arg(got, 8, 16, QLatin1Char('0'))
                    .arg(want, 8, 16, QLatin1Char('0'));
        }
    }
    return {};
}

QImage blank(int width, int height)
{
    // Same format as canvasImage() produces, filled with all-zero pixels, so QCOMPARE on the two
    // images compares them pixel for pixel.
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    return image;
}

template <std::size_t N> QByteArray bytesOf(const char (&text)[N])
{
    // N counts the literal's terminating null, which is dropped; embedded \0 bytes are kept,
    // whereas a plain const char * constructor would stop at the first one.
    return QByteArray(text, int(N - 1));
}

QString suitePath(const QString &name)
{
    // GIF_SUITE_DIR must expand to a string literal, since the compiler joins it to "/".
    return QStringLiteral(GIF_SUITE_DIR "/") + name;
}

GifImage solid(int left, int top, int width, int height, std::uint8_t index)
{
    GifImage image;
    image.left = left;
    image.top = top;
    image.width = width;
    image.height = height;
    // fill() gives width * height copies of index, row by row, for a rectangle placed at (left,
    // top).
    image.indices = GifWriter::fill(width, height, index);
    return image;
}

GifImage controlled(GifImage image, int delay, int disposal, int transparent = -1)
{
    // Adds a graphic control extension. The delay is in hundredths: 30 becomes 300 ms in
    // controlExtensionAppliesToOneImage. transparent stays -1 unless a caller passes an index.
    image.control = true;
    image.delay = delay;
    image.disposal = disposal;
    image.transparent = transparent;
    return image;
}

// Every frame of the stream, for tests about timing and counts.
struct Played
{
    Status status = Status::Ok;
    std::vector<int> delays;
    // Stays NoLoopExtension when opening fails, because loopCount() is read only after a
    // successful open.
    int loopCount = GifDecoder::NoLoopExtension;
};

Played playBytes(const std::vector<std::uint8_t> &bytes)
{
    GifDecoder decoder;
    Played played;
    played.status = decoder.openMemory(bytes.data(), bytes.size());
    if (played.status != Status::Ok)
        return played;
    // The first frame is ready once open succeeds, so its delay is recorded before any
    // decodeNext(). Each later frame is recorded until decodeNext() stops returning Ok.
    do
        played.delays.push_back(decoder.delayMs());
    while (decoder.decodeNext() == Status::Ok);
    played.loopCount = decoder.loopCount();
    return played;
}

// A `width` by `height` image of the four palette colours in a scatter no
// run of codes repeats, so that the code table fills.
GifImage scatter(int width, int height, std::uint32_t seed)
{
    GifImage image = solid(0, 0, width, height, 0);
    for (auto &index : image.indices) {
        // A linear congruential step with a fixed seed, so the image is the same on every run. The
        // bits from 16 up are used because the low bits of such a sequence repeat with short
        // periods.
        seed = seed * 1103515245u + 12345u;
        index = std::uint8_t((seed >> 16) % 4);
    }
    return image;
}

// The image's indices in the order the file stores its rows.
std::vector<std::uint8_t> storedRows(const GifImage &image, int width, int height)
{
    // Interlaced rows come in four passes: every 8th row from 0, every 8th from 4, every 4th from
    // 2, then every 2nd from 1. For a height of 8 that gives rows 0, 4, 2, 6, 1, 3, 5, 7.
    const int start[] = { 0, 4, 2, 1 };
    const int step[] = { 8, 8, 4, 2 };
    std::vector<std::uint8_t> stored;
    // A progressive image is a single pass of every row in order.
    for (int pass = 0; pass < (image.interlaced ? 4 : 1); ++pass) {
        for (int row = image.interlaced ? start[pass] : 0; row < height;
             row += image.interlaced ? step[pass] : 1)
            stored.insert(stored.end(), image.indices.begin() + row * width,
                image.indices.begin() + (row + 1) * width);
    }
    return stored;
}

// Fails at the first pixel of the canvas that is not image's index in colours.
void expectIndices(const GifDecoder &decoder, const GifImage &image, int width, int height,
    const std::uint32_t *colours)
{
    // QFAIL returns from this helper only, so callers check QTest::currentTestFailed() before
    // going on.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (pixelAt(decoder, x, y) != colours[image.indices[std::size_t(y * width + x)]])
                QFAIL(qPrintable(QStringLiteral("pixel (%1,%2)").arg(x).arg(y)));
}

} // namespace

class GifDecoderTest : public QObject
{
    Q_OBJECT

private slots:
    void suiteFramesMatch_data();
    void suiteFramesMatch();
    void secondPassRepeatsTheFirst();
    void disposalToBackgroundWithLocalColours();
    void controlExtensionAppliesToOneImage();
    void restoreToPreviousBringsBackTheCanvasUnderTheImage();
    void markShowsItsImageAndGoesOn_data();
    void markShowsItsImageAndGoesOn();
    void imagesAreClippedToTheScreen_data();
    void imagesAreClippedToTheScreen();
    void delaysAndLoops_data();
    void delaysAndLoops();
    void truncatedFilePlaysCompleteFrames();
    void imagesAreCountedAsTheyPlay_data();
    void imagesAreCountedAsTheyPlay();
    void deferredClearIsDecoded_data();
    void deferredClearIsDecoded();
    void wideCodeSizesAreDecoded_data();
    void wideCodeSizesAreDecoded();
    void screenWithoutImagesIsTransparent_data();
    void screenWithoutImagesIsTransparent();
    void imageWithoutAreaKeepsTheCanvas();
    void imageDataLongOrShort_data();
    void imageDataLongOrShort();
    void firstImageCutShowsWhatArrived();
    void refusals_data();
    void refusals();
    void headerFirstAndCancelInsideAComment();
    void oversizedScreenIsRefusedWithoutAllocating();
    void onlyRegularFilesAreOpened_data();
    void onlyRegularFilesAreOpened();
    void garbageNeverCrashes();
};

void GifDecoderTest::suiteFramesMatch_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QList<int>>("delays");
    QTest::addColumn<int>("loopCount");
    QTest::addColumn<bool>("handOver");

    // Each looping file of the suite has four frames of one second each; delays are given in
    // milliseconds.
    const QList<int> second = { 1000, 1000, 1000, 1000 };
    for (const char *name : { "animated_loop", "animated_loop_interlaced",
             "animated_transparent_loop", "animated_transparent_firstframerestoreprev_loop",
             "animated_transparent_frame_norestore_loop",
             "animated_transparent_frame_restorebackground_loop",
             "animated_transparent_frame_restoreprev_loop",
             "animated_transparent_loop_frames_out_of_bounds",
             "animated_transparent_restoreprev_loop" }) {
        // 0 is the count these files report for looping forever, as delaysAndLoops shows for
        // NETSCAPE2.0 with a count of 0.
        QTest::newRow(name) << QString::fromLatin1(name) << second << 0 << false;
        // As the player takes whole frames: every disposal and transparent
        // pixel must find the canvas where it was handed.
        QTest::addRow("%s, canvas handed over", name)
            << QString::fromLatin1(name) << second << 0 << true;
    }
    // The third frame of this file stays 100 ms; the others stay a second.
    QTest::newRow("animated_loop_variable_delay")
        << QStringLiteral("animated_loop_variable_delay") << QList<int> { 1000, 1000, 100, 1000 }
        << 0 << false;
    // Without a loop extension, the count is the NoLoopExtension marker, not a number of passes.
    QTest::newRow("animated_noloop")
        << QStringLiteral("animated_noloop") << second << GifDecoder::NoLoopExtension << false;
    // A still image without a control extension gets the short-delay default.
    QTest::newRow("static_nontransparent")
        << QStringLiteral("static_nontransparent") << QList<int> { 100 }
        << GifDecoder::NoLoopExtension << false;
    QTest::newRow("static_transparent")
        << QStringLiteral("static_transparent") << QList<int> { 100 } << GifDecoder::NoLoopExtension
        << false;
}

void GifDecoderTest::suiteFramesMatch()
{
    QFETCH(QString, name);
    QFETCH(QList<int>, delays);
    QFETCH(int, loopCount);
    QFETCH(bool, handOver);

    GifDecoder decoder;
    QCOMPARE(decoder.open(QFile::encodeName(suitePath(name + ".gif")).toStdString()), Status::Ok);
    QCOMPARE(decoder.width(), 100);
    QCOMPARE(decoder.height(), 100);

    // A spare 100 x 100 buffer to trade with the decoder before each frame is checked; reset()
    // reports whether the allocation succeeded.
    vimbrel::PixelBuffer held;
    QVERIFY(held.reset(100 * 100));
    QImage previous;
    for (int frame = 0; frame < delays.size(); ++frame) {
        if (frame > 0)
            QCOMPARE(decoder.decodeNext(), Status::Ok);
        if (handOver) {
            // What the decoder gets in exchange holds nothing of the GIF.
            std::fill(held.data(), held.data() + held.size(), 0xff123456u);
            QVERIFY(decoder.exchangeCanvas(held));
            // From here on, the frame under test is read where held points, so the exchange must
            // leave the composed frame there, and the next frames are composed without relying on
            // the filler colour.
            QCOMPARE(decoder.pixels(), held.data());
        }
        QCOMPARE(decoder.frameIndex(), frame);
        // A single-frame file has one reference PNG named after it; an animation has one per
        // frame, suffixed -0, -1 and so on.
        const QString expectedPath = delays.size() == 1
            ? suitePath(QStringLiteral("frames/%1.png").arg(name))
            : suitePath(QStringLiteral("frames/%1-%2.png").arg(name).arg(frame));
        const QImage expected = QImage(expectedPath).convertToFormat(QImage::Format_ARGB32);
        QVERIFY2(!expected.isNull(), qPrintable(expectedPath));
        const QImage actual = canvasImage(decoder);
        const QString diff = difference(actual, expected);
        QVERIFY2(diff.isEmpty(), qPrintable(QStringLiteral("frame %1: %2").arg(frame).arg(diff)));
        QCOMPARE(decoder.delayMs(), delays.at(frame));

        // The view repaints only the changed area: nothing outside it may differ.
        if (!previous.isNull()) {
            // Checked from the second frame on, against the copy of the previous canvas kept at
            // the end of each iteration.
            const GifRect area = decoder.changedArea();
            const QRect changed(area.x, area.y, area.width, area.height);
            for (int y = 0; y < 100; ++y)
                for (int x = 0; x < 100; ++x)
                    if (!changed.contains(x, y) && actual.pixel(x, y) != previous.pixel(x, y))
                        QFAIL(qPrintable(QStringLiteral("frame %1: (%2,%3) changed outside %4,%5 "
                                                        "%6x%7")
                                             .arg(frame)
                                             .arg(x)
                                             .arg(y)
                                             .arg(area.x)
                                             .arg(area.y)
                                             .arg(area.width)
                                             .arg(area.height)));
        }
        previous = actual;
    }
    // One decodeNext() past the last frame ends the pass, and by then the loop count has been read
    // from the file.
    QCOMPARE(decoder.decodeNext(), Status::EndOfStream);
    QCOMPARE(decoder.loopCount(), loopCount);
}

void GifDecoderTest::secondPassRepeatsTheFirst()
{
    const QString name = QStringLiteral("animated_transparent_restoreprev_loop");
    GifDecoder decoder;
    QCOMPARE(decoder.open(QFile::encodeName(suitePath(name + ".gif")).toStdString()), Status::Ok);
    // Plays the first pass to its end.
    while (decoder.decodeNext() == Status::Ok) { }
    QCOMPARE(decoder.rewind(), Status::Ok);
    const GifRect whole { 0, 0, 100, 100 };
    // After rewind() the first frame is drawn anew, so the changed area is the whole 100 x 100
    // screen.
    QCOMPARE(decoder.changedArea(), whole);
    for (int frame = 0; frame < 4; ++frame) {
        if (frame > 0)
            QCOMPARE(decoder.decodeNext(), Status::Ok);
        const QImage expected
            = QImage(suitePath(QStringLiteral("frames/%1-%2.png").arg(name).arg(frame)))
                  .convertToFormat(QImage::Format_ARGB32);
        const QString diff = difference(canvasImage(decoder), expected);
        QVERIFY2(diff.isEmpty(), qPrintable(diff));
    }
}

void GifDecoderTest::disposalToBackgroundWithLocalColours()
{
    GifWriter writer(8, 8, Palette);
    writer.addImage(controlled(solid(0, 0, 8, 8, 1), 10, DISPOSE_DO_NOT));
    // A 3 x 3 square with its own two-entry table, disposed to background once shown.
    GifImage local = controlled(solid(2, 2, 3, 3, 1), 10, DISPOSE_BACKGROUND);
    local.localColours = { Rgb { 255, 255, 255 }, Rgb { 0, 0, 255 } };
    writer.addImage(local);
    writer.addImage(controlled(solid(7, 7, 1, 1, 2), 10, DISPOSE_DO_NOT));
    const auto &bytes = writer.finish();

    GifDecoder decoder;
    QCOMPARE(decoder.openMemory(bytes.data(), bytes.size()), Status::Ok);
    QCOMPARE(decoder.decodeNext(), Status::Ok);
    // Index 1 means blue in the local table, red in the global one.
    QCOMPARE(pixelAt(decoder, 3, 3), Blue);
    QCOMPARE(pixelAt(decoder, 1, 1), Red);
    QCOMPARE(decoder.decodeNext(), Status::Ok);
    // Disposal to background clears the square to transparent, not to a background colour, and
    // leaves the red around it.
    QCOMPARE(pixelAt(decoder, 2, 2), Transparent);
    QCOMPARE(pixelAt(decoder, 4, 4), Transparent);
    QCOMPARE(pixelAt(decoder, 1, 1), Red);
    QCOMPARE(pixelAt(decoder, 5, 5), Red);
    QCOMPARE(pixelAt(decoder, 7, 7), Green);
    // The changed area joins the cleared square (x and y from 2 to 4) and the new pixel at (7,7):
    // from 2 to 7, so 6 wide and 6 high.
    const GifRect expected { 2, 2, 6, 6 };
    QCOMPARE(decoder.changedArea(), expected);
}

void GifDecoderTest::controlExtensionAppliesToOneImage()
{
    GifWriter writer(4, 1, Palette);
    writer.addImage(solid(0, 0, 4, 1, 2));
    // Transparent index 1, 300 ms, restore to background: for this image only.
    GifImage first = controlled(solid(0, 0, 2, 1, 1), 30, DISPOSE_BACKGROUND, 1);
    writer.addImage(first);
    writer.addImage(solid(2, 0, 2, 1, 1));
    writer.addImage(solid(3, 0, 1, 1, 3));
    const auto &bytes = writer.finish();

    GifDecoder decoder;
    QCOMPARE(decoder.openMemory(bytes.data(), bytes.size()), Status::Ok);
    QCOMPARE(decoder.decodeNext(), Status::Ok);
    QCOMPARE(decoder.delayMs(), 300);
    // Frame 1 puts index 1 on (0,0) and (1,0), but index 1 is transparent, so the green of frame 0
    // shows through.
    QCOMPARE(pixelAt(decoder, 0, 0), Green); // index 1 was transparent
    QCOMPARE(decoder.decodeNext(), Status::Ok);
    QCOMPARE(decoder.delayMs(), GifDecoder::ShortDelayMs);
    // The 300 ms image was disposed to background before this one was drawn.
    QCOMPARE(pixelAt(decoder, 0, 0), Transparent); // the previous image's disposal
    QCOMPARE(pixelAt(decoder, 2, 0), Red); // index 1 is opaque again
    QCOMPARE(pixelAt(decoder, 3, 0), Red);
    QCOMPARE(decoder.decodeNext(), Status::Ok);
    // Without a control extension the image is kept, not restored to background.
    QCOMPARE(pixelAt(decoder, 2, 0), Red);
    QCOMPARE(pixelAt(decoder, 3, 0), Blue);
}

void GifDecoderTest::restoreToPreviousBringsBackTheCanvasUnderTheImage()
{
    GifWriter writer(6, 1, Palette);
    writer.addImage(controlled(solid(0, 0, 6, 1, 1), 10, DISPOSE_DO_NOT));
    writer.addImage(controlled(solid(1, 0, 2, 1, 2), 10, DISPOSE_PREVIOUS));
    writer.addImage(controlled(solid(2, 0, 3, 1, 3), 10, DISPOSE_PREVIOUS));
    writer.addImage(controlled(solid(5, 0, 1, 1, 0), 10, DISPOSE_DO_NOT));
    const auto &bytes = writer.finish();

    GifDecoder decoder;
    QCOMPARE(decoder.openMemory(bytes.data(), bytes.size()), Status::Ok);
    QCOMPARE(decoder.decodeNext(), Status::Ok);
    QCOMPARE(decoder.decodeNext(), Status::Ok);
    // The green image went back to the red beneath before the blue one was drawn.
    QCOMPARE(pixelAt(decoder, 1, 0), Red);
    QCOMPARE(pixelAt(decoder, 2, 0), Blue);
    QCOMPARE(decoder.decodeNext(), Status::Ok);
    // The blue image goes back to the red beneath it before the black pixel at x = 5 is drawn, so
    // x from 0 to 4 is all red again.
    for (int x = 0; x < 5; ++x)
        QCOMPARE(pixelAt(decoder, x, 0), Red);
    QCOMPARE(pixelAt(decoder, 5, 0), Black);
}

void GifDecoderTest::markShowsItsImageAndGoesOn_data()
{
    QTest::addColumn<int>("disposal");
    QTest::addColumn<int>("colours"); // of the first image: its run lengths tell
    QTest::addColumn<int>("run");
    QTest::addColumn<bool>("cached");
    QTest::addColumn<bool>("covering"); // the marked image covers the canvas, opaque

    // Few colours in runs; more than 256 (the second image brings its own) in
    // runs, and one by one; an image read again rather than kept.
    const std::tuple<const char *, int, int, bool> kinds[]
        = { { "4 colours in runs", 4, 5, false }, { "many colours in runs", 256, 3, false },
              { "many colours one by one", 256, 1, false }, { "covering the canvas", 4, 5, true } };
    // Four kinds, three disposals, cached and streamed: 24 rows.
    for (const auto &[kind, colours, run, covering] : kinds) {
        for (const auto &[name, disposal] :
            { std::pair { "keep", DISPOSE_DO_NOT }, std::pair { "background", DISPOSE_BACKGROUND },
                std::pair { "previous", DISPOSE_PREVIOUS } }) {
            for (bool cached : { true, false })
                QTest::addRow("%s, %s, %s", kind, name, cached ? "cached" : "streamed")
                    << disposal << colours << run << cached << covering;
        }
    }
}

// A mark brings back its image as shown, its delay, and its disposal still to
// come: going on from it gives the images a decoder going forward gives.
void GifDecoderTest::markShowsItsImageAndGoesOn()
{
    QFETCH(int, disposal);
    QFETCH(int, colours);
    QFETCH(int, run);
    QFETCH(bool, cached);
    QFETCH(bool, covering);
    const int side = 24;
    // A global table of 4 or 256 colours, each distinct in its first channel. The marked image's
    // 256-entry local table differs from it, so a pixel drawn from the wrong table shows.
    std::vector<Rgb> global(static_cast<std::size_t>(colours));
    std::vector<Rgb> local(256);
    for (int i = 0; i < colours; ++i)
        global[std::size_t(i)]
            = Rgb { std::uint8_t(i), std::uint8_t(255 - i), std::uint8_t(i * 7) };
    for (int i = 0; i < 256; ++i)
        local[std::size_t(i)] = Rgb { std::uint8_t(i * 3), 200, std::uint8_t(i) };
    GifWriter writer(side, side, global);
    writer.addLoop("NETSCAPE2.0", 0);
    GifImage first = controlled(solid(0, 0, side, side, 0), 5, DISPOSE_DO_NOT);
    for (std::size_t i = 0; i < first.indices.size(); ++i)
        first.indices[i] = std::uint8_t((i / std::size_t(run) * 37) % std::size_t(colours));
    writer.addImage(first);
    // The marked one: its own colours, a transparent hole, the disposal tried.
    GifImage marked = covering ? controlled(solid(0, 0, side, side, 9), 7, disposal)
                               : controlled(solid(4, 6, 12, 10, 9), 7, disposal, 2);
    marked.localColours = local;
    for (std::size_t i = 0; i < marked.indices.size(); ++i)
        marked.indices[i] = std::uint8_t(i % 7 == 0 ? 2 : i * 11);
    writer.addImage(marked);
    writer.addImage(controlled(solid(10, 2, 8, 8, 1), 9, DISPOSE_BACKGROUND));
    // Two images after the marked one, the first disposed to background, so going on from the mark
    // passes through a disposal as well. 3 % colours is 3 for both table sizes.
    writer.addImage(controlled(solid(0, 12, 6, 6, 3 % colours), 11, DISPOSE_DO_NOT));
    const auto &bytes = writer.finish();

    std::vector<std::vector<std::uint32_t>> frames;
    std::vector<int> delays;
    {
        // A plain forward decode gives the reference frames and delays, four of each.
        GifDecoder forward;
        QCOMPARE(forward.openMemory(bytes.data(), bytes.size()), Status::Ok);
        do {
            frames.emplace_back(forward.pixels(), forward.pixels() + side * side);
            delays.push_back(forward.delayMs());
        } while (forward.decodeNext() == Status::Ok);
    }
    QCOMPARE(int(frames.size()), 4);

    GifDecoder decoder;
    // A budget of 0 leaves the loop cache incomplete after a full pass, as isComplete() checks
    // below. The default budget holds this small file.
    if (!cached)
        decoder.setLoopCacheBudget(0);
    QCOMPARE(decoder.openMemory(bytes.data(), bytes.size()), Status::Ok);
    QCOMPARE(decoder.decodeNext(), Status::Ok);
    GifDecoder::Mark mark;
    // The mark is taken on frame 1, the marked image, right after it is composed.
    QVERIFY(decoder.setMark(mark));
    // What "restore to previous" needs is what the image covers: kept.
    QCOMPARE(mark.reread, covering && disposal != DISPOSE_PREVIOUS);
    // The whole pass, so that the loop cache holds it when it may.
    while (decoder.decodeNext() == Status::Ok) { }
    // Rewound and moved two frames on, so the decoder stands on frame 2, away from the mark, when
    // goTo() is called.
    QCOMPARE(decoder.rewind(), Status::Ok);
    QCOMPARE(decoder.decodeNext(), Status::Ok);
    QCOMPARE(decoder.decodeNext(), Status::Ok);
    QCOMPARE(decoder.loopCache().isComplete(), cached);

    // goTo() gives back frame 1 as it was shown. The loop then checks frames 1 to 3 against the
    // forward decode, pixels and delays.
    QCOMPARE(decoder.goTo(&mark), Status::Ok);
    for (int index = 1; index < 4; ++index) {
        if (index > 1)
            QCOMPARE(decoder.decodeNext(), Status::Ok);
        QCOMPARE(decoder.frameIndex(), index);
        QCOMPARE(decoder.delayMs(), delays[std::size_t(index)]);
        QVERIFY2(std::equal(frames[std::size_t(index)].begin(), frames[std::size_t(index)].end(),
                     decoder.pixels()),
            qPrintable(QString::number(index)));
    }
    // Twice: the mark is not used up.
    QCOMPARE(decoder.goTo(&mark), Status::Ok);
    // One step from the mark gives frame 2 again.
    QCOMPARE(decoder.decodeNext(), Status::Ok);
    QVERIFY(std::equal(frames[2].begin(), frames[2].end(), decoder.pixels()));
}

void GifDecoderTest::imagesAreClippedToTheScreen_data()
{
    QTest::addColumn<bool>("interlaced");
    QTest::newRow("progressive") << false;
    QTest::newRow("interlaced") << true;
}

void GifDecoderTest::imagesAreClippedToTheScreen()
{
    QFETCH(bool, interlaced);
    // A 30x30 image at (5,5) on a 10x10 screen, one colour per row and
    // column band so a misplaced row shows; then an image wholly off screen.
    GifWriter writer(10, 10, Palette);
    // (y + x) % 4 draws diagonal bands, so a row put at the wrong height, or an interlace pass in
    // the wrong order, shifts the colours.
    GifImage big = solid(5, 5, 30, 30, 0);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 30; ++x)
            big.indices[std::size_t(y * 30 + x)] = std::uint8_t((y + x) % 4);
    big.interlaced = interlaced;
    writer.addImage(big);
    // Placed at x = 200 on a 10-wide screen: nothing of it lands.
    writer.addImage(solid(200, 3, 5, 5, 2));
    writer.addImage(solid(0, 0, 1, 1, 3));
    const auto &bytes = writer.finish();

    GifDecoder decoder;
    QCOMPARE(decoder.openMemory(bytes.data(), bytes.size()), Status::Ok);
    const std::uint32_t colours[] = { Black, Red, Green, Blue };
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) {
            // Only the image's corner from (5,5) to (9,9) lands, and its pixel there is the
            // image's own (x - 5, y - 5), coloured by (x - 5 + y - 5) % 4. The rest of the first
            // frame stays transparent.
            const std::uint32_t want
                = x >= 5 && y >= 5 ? colours[(x - 5 + y - 5) % 4] : Transparent;
            QCOMPARE(pixelAt(decoder, x, y), want);
        }
    QCOMPARE(decoder.decodeNext(), Status::Ok);
    // The image entirely off screen changes nothing, yet it is still a frame of its own.
    QVERIFY(decoder.changedArea().isEmpty());
    QCOMPARE(decoder.decodeNext(), Status::Ok);
    QCOMPARE(pixelAt(decoder, 0, 0), Blue);
    // Three images, three frames: the off-screen one was counted.
    QCOMPARE(decoder.decodeNext(), Status::EndOfStream);
}

void GifDecoderTest::delaysAndLoops_data()
{
    QTest::addColumn<QList<int>>("hundredths"); // -1: no control extension
    QTest::addColumn<QString>("application");
    QTest::addColumn<int>("count");
    QTest::addColumn<QList<int>>("delays");
    QTest::addColumn<int>("loopCount");

    // Delays are hundredths times ten. 0 and 1 are raised to 100 ms, the same as a missing control
    // extension, while 2 stays 20 ms and 7 becomes 70 ms.
    QTest::newRow("short delays raised")
        << QList<int> { 0, 1, 2, 7, -1 } << QString() << 0 << QList<int> { 100, 100, 20, 70, 100 }
        << GifDecoder::NoLoopExtension;
    QTest::newRow("netscape forever")
        << QList<int> { 4, 4 } << QStringLiteral("NETSCAPE2.0") << 0 << QList<int> { 40, 40 } << 0;
    QTest::newRow("netscape count")
        << QList<int> { 4, 4 } << QStringLiteral("NETSCAPE2.0") << 5 << QList<int> { 40, 40 } << 5;
    QTest::newRow("animexts count")
        << QList<int> { 4, 4 } << QStringLiteral("ANIMEXTS1.0") << 3 << QList<int> { 40, 40 } << 3;
    QTest::newRow("animexts forever")
        << QList<int> { 4, 4 } << QStringLiteral("ANIMEXTS1.0") << 0 << QList<int> { 40, 40 } << 0;
    // An application extension with another identifier gives no loop count, whatever count it
    // carries.
    QTest::newRow("other application") << QList<int> { 4, 4 } << QStringLiteral("XMPDataXMP") << 3
                                       << QList<int> { 40, 40 } << GifDecoder::NoLoopExtension;
}

void GifDecoderTest::delaysAndLoops()
{
    QFETCH(QList<int>, hundredths);
    QFETCH(QString, application);
    QFETCH(int, count);
    QFETCH(QList<int>, delays);
    QFETCH(int, loopCount);

    GifWriter writer(2, 2, Palette);
    // leftJustified() pads the identifier with spaces or cuts it to 11 characters, so XMPDataXMP,
    // ten long, gets one space.
    if (!application.isEmpty())
        writer.addLoop(application.toLatin1().leftJustified(11, ' ', true).constData(), count);
    for (int delay : hundredths) {
        GifImage image = solid(0, 0, 2, 2, 1);
        // -1 leaves the image without any control extension.
        writer.addImage(delay < 0 ? image : controlled(image, delay, DISPOSE_DO_NOT));
    }
    const Played played = playBytes(writer.finish());
    QCOMPARE(played.status, Status::Ok);
    QCOMPARE(QList<int>(played.delays.begin(), played.delays.end()), delays);
    QCOMPARE(played.loopCount, loopCount);
}

void GifDecoderTest::truncatedFilePlaysCompleteFrames()
{
    GifWriter writer(40, 40, Palette);
    std::vector<std::size_t> ends;
    for (int i = 0; i < 3; ++i) {
        GifImage image = solid(0, 0, 40, 40, 0);
        // Noise, so the image data spans several blocks.
        for (std::size_t p = 0; p < image.indices.size(); ++p)
            image.indices[p] = std::uint8_t((p * 7 + p / 3 + std::size_t(i)) % 4);
        writer.addImage(controlled(image, 5, DISPOSE_DO_NOT));
    }
    const std::vector<std::uint8_t> whole = writer.finish();
    // The whole file plays its three frames.
    QCOMPARE(playBytes(whole).delays.size(), std::size_t(3));

    // Cut in the third image: two frames, then the end.
    const std::size_t third = whole.size() - 60;
    const std::vector<std::uint8_t> cut(whole.begin(), whole.begin() + long(third));
    const Played played = playBytes(cut);
    QCOMPARE(played.status, Status::Ok);
    // The cut frame is dropped instead of being shown half drawn, and the stream still opens.
    QCOMPARE(played.delays.size(), std::size_t(2));

    // Cut before the first image's data: the screen alone, transparent.
    const std::vector<std::uint8_t> early(whole.begin(), whole.begin() + 40);
    GifDecoder decoder;
    QCOMPARE(decoder.openMemory(early.data(), early.size()), Status::Ok);
    // The screen opened alone is one frame with every pixel zero.
    QCOMPARE(canvasImage(decoder), blank(40, 40));
    QCOMPARE(decoder.decodeNext(), Status::EndOfStream);
}

void GifDecoderTest::imagesAreCountedAsTheyPlay_data()
{
    QTest::addColumn<int>("images");
    QTest::addColumn<int>("cutBy"); // bytes off the end
    QTest::addColumn<int>("counted");
    QTest::addColumn<int>("wideFrom"); // images from here on with code size 9

    QTest::newRow("three images") << 3 << 0 << 3 << -1;
    QTest::newRow("cut in the third") << 3 << 60 << 2 << -1;
    // No image still counts as one frame: the transparent screen, as a pass of it plays.
    QTest::newRow("no image") << 0 << 0 << 1 << -1;
    // giflib refuses them; the decoder plays them, as browsers do.
    QTest::newRow("code size 9 from the fourth") << 10 << 0 << 10 << 3;
}

// Without decoding anything, as many frames as a pass plays.
void GifDecoderTest::imagesAreCountedAsTheyPlay()
{
    QFETCH(int, images);
    QFETCH(int, cutBy);
    QFETCH(int, counted);
    QFETCH(int, wideFrom);
    GifWriter writer(40, 40, Palette);
    writer.addLoop("NETSCAPE2.0", 0);
    for (int i = 0; i < images; ++i) {
        GifImage image = solid(0, 0, 40, 40, 0);
        for (std::size_t p = 0; p < image.indices.size(); ++p)
            image.indices[p] = std::uint8_t((p * 7 + p / 3 + std::size_t(i)) % 4);
        image = controlled(image, 5, DISPOSE_DO_NOT);
        // From image wideFrom on, the data is written with a minimum code size of 9 instead of
        // what four colours need.
        if (wideFrom >= 0 && i >= wideFrom)
            writer.addEncodedImage(image, 9, GifWriter::encodeLzw(image.indices, 9));
        else
            writer.addImage(image);
    }
    std::vector<std::uint8_t> bytes = writer.finish();
    // cutBy bytes are taken off the end; 60 falls inside the third image, as in
    // truncatedFilePlaysCompleteFrames.
    bytes.resize(bytes.size() - std::size_t(cutBy));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("count.gif"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(reinterpret_cast<const char *>(bytes.data()), qint64(bytes.size()));
    file.close();
    const std::string name = QFile::encodeName(path).toStdString();

    // Counted from the file alone, and the same number a full pass plays from the same bytes.
    QCOMPARE(GifDecoder::countImages(name), counted);
    if (images > 0)
        QCOMPARE(int(playBytes(bytes).delays.size()), counted);
    // A path that does not exist counts 0 rather than failing.
    QCOMPARE(GifDecoder::countImages(name + ".missing"), 0);
}

void GifDecoderTest::deferredClearIsDecoded_data()
{
    QTest::addColumn<int>("frozenCodes");
    QTest::addColumn<bool>("interlaced");
    // -1 keeps the table frozen to the end of the image; 500 sends a clear once 500 codes have
    // gone by with the table full.
    QTest::newRow("frozen to the end") << -1 << false;
    QTest::newRow("frozen, then cleared") << 500 << false;
    QTest::newRow("frozen, interlaced") << -1 << true;
}

void GifDecoderTest::deferredClearIsDecoded()
{
    // A full table that goes on without a clear code is legal; the image
    // comes out whole and the next image still reads.
    QFETCH(int, frozenCodes);
    QFETCH(bool, interlaced);
    // 240 x 160 is 38400 scattered pixels, enough codes to fill the table and keep going.
    const int width = 240;
    const int height = 160;
    GifImage image = scatter(width, height, 7);
    image.interlaced = interlaced;
    // The encoder is given the rows in stored order, so for the interlaced row the decoder has to
    // put them back in place.
    const std::vector<std::uint8_t> stored = storedRows(image, width, height);
    vimbrel::testing::LzwOptions options;
    options.deferredClear = true;
    options.frozenCodes = frozenCodes;
    GifWriter writer(width, height, Palette);
    writer.addEncodedImage(image, 2, GifWriter::encodeLzw(stored, 2, options));
    writer.addImage(solid(0, 0, 1, 1, 3));
    const auto &bytes = writer.finish();

    GifDecoder decoder;
    QCOMPARE(decoder.openMemory(bytes.data(), bytes.size()), Status::Ok);
    const std::uint32_t colours[] = { Black, Red, Green, Blue };
    expectIndices(decoder, image, width, height, colours);
    // expectIndices() failed inside the helper; stop here instead of piling on more failures.
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(decoder.decodeNext(), Status::Ok);
    // The second image, at (0,0) in index 3, shows the first image's data was consumed to its end.
    QCOMPARE(pixelAt(decoder, 0, 0), Blue);
}

void GifDecoderTest::wideCodeSizesAreDecoded_data()
{
    QTest::addColumn<int>("codeSize");
    QTest::addColumn<bool>("local");
    QTest::addColumn<bool>("interlaced");
    QTest::addColumn<bool>("deferredClear");
    QTest::addColumn<bool>("drawn");
    // Four colours need a code size of 2; encoders may still write more.
    QTest::newRow("code size 8") << 8 << false << false << false << true;
    QTest::newRow("code size 9") << 9 << false << false << false << true;
    QTest::newRow("code size 10") << 10 << false << false << false << true;
    QTest::newRow("code size 11") << 11 << false << false << false << true;
    QTest::newRow("code size 11, local colours") << 11 << true << false << false << true;
    QTest::newRow("code size 11, interlaced, frozen table") << 11 << false << true << true << true;
    // 13-bit codes: not drawn, as in Chromium.
    QTest::newRow("code size 12") << 12 << false << false << false << false;
}

void GifDecoderTest::wideCodeSizesAreDecoded()
{
    // An image whose minimum code size is larger than its colours need, up
    // to 11, is drawn as browsers draw it, pixel for pixel; the next image
    // of the file still reads.
    QFETCH(int, codeSize);
    QFETCH(bool, local);
    QFETCH(bool, interlaced);
    QFETCH(bool, deferredClear);
    QFETCH(bool, drawn);
    const int width = 120;
    const int height = 90;
    GifImage image = scatter(width, height, 11);
    image.interlaced = interlaced;
    // The local table reverses the global one, so index 0 drawn blue proves the local table was
    // used.
    if (local)
        image.localColours = { Palette[3], Palette[2], Palette[1], Palette[0] };
    const std::vector<std::uint8_t> stored = storedRows(image, width, height);
    vimbrel::testing::LzwOptions options;
    options.deferredClear = deferredClear;
    // With a deferred clear, the table stays frozen for 400 codes before the clear.
    options.frozenCodes = deferredClear ? 400 : -1;
    GifWriter writer(width, height, Palette);
    writer.addEncodedImage(image, codeSize, GifWriter::encodeLzw(stored, codeSize, options));
    writer.addImage(solid(0, 0, 1, 1, 3));
    const auto &bytes = writer.finish();

    GifDecoder decoder;
    QCOMPARE(decoder.openMemory(bytes.data(), bytes.size()), Status::Ok);
    if (!drawn) {
        // Not drawn: the first frame is the transparent screen alone.
        QCOMPARE(canvasImage(decoder), blank(width, height));
        return;
    }
    const std::uint32_t global[] = { Black, Red, Green, Blue };
    const std::uint32_t reversed[] = { Blue, Green, Red, Black };
    expectIndices(decoder, image, width, height, local ? reversed : global);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(decoder.decodeNext(), Status::Ok);
    QCOMPARE(pixelAt(decoder, 0, 0), Blue);

    // giflib decodes code sizes up to 8, and agrees there.
    if (codeSize <= 8) {
        const auto reference
            = vimbrel::testing::readWithGiflib(bytes.data(), bytes.size(), std::size_t(1) << 20);
        // giflib decodes the first image and gives back the same indices, in stored order, that
        // the encoder was handed.
        QVERIFY(!reference.empty() && reference.front().decoded);
        QVERIFY(reference.front().indices == stored);
    }
}

void GifDecoderTest::screenWithoutImagesIsTransparent_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");

    GifWriter zeroWidth(3, 2, Palette);
    // An image with no width: its data holds no pixels.
    zeroWidth.addEncodedImage(solid(0, 0, 0, 2, 0), 2, GifWriter::encodeLzw({}, 2));
    GifWriter zeroHeight(3, 2, Palette);
    zeroHeight.addEncodedImage(solid(1, 1, 2, 0, 0), 2, GifWriter::encodeLzw({}, 2));
    // Pixels coded for an image with no area are ignored.
    GifWriter zeroWithData(3, 2, Palette);
    zeroWithData.addEncodedImage(solid(0, 0, 0, 0, 0), 2, GifWriter::encodeLzw({ 1, 1, 1 }, 2));
    GifWriter noImage(3, 2, Palette);
    noImage.addLoop("NETSCAPE2.0", 0);
    // finish() returns the writer's bytes by reference; they are copied into a QByteArray so the
    // data row owns them.
    const auto bytes = [](GifWriter &writer) {
        const auto &data = writer.finish();
        return QByteArray(reinterpret_cast<const char *>(data.data()), int(data.size()));
    };

    QTest::newRow("zero width") << bytes(zeroWidth) << 3 << 2;
    QTest::newRow("zero height") << bytes(zeroHeight) << 3 << 2;
    QTest::newRow("no area, with data") << bytes(zeroWithData) << 3 << 2;
    QTest::newRow("no image before the trailer") << bytes(noImage) << 3 << 2;
    // Hand-written streams for cases the writer does not produce, each named by what it holds.
    QTest::newRow("no colour table, trailer first")
        << bytesOf("GIF89a\x0a\0\x0a\0\0\0\0;") << 10 << 10;
    QTest::newRow("cut after the screen") << bytesOf("GIF89a\x0a\0\x0a\0\0\0\0") << 10 << 10;
    // The one image has no colour table to draw with.
    QTest::newRow("no colour table")
        << bytesOf("GIF89a\1\0\1\0\0\0\0,\0\0\0\0\1\0\1\0\0\2\2D\1\0;") << 1 << 1;
    QTest::newRow("no image data")
        << bytesOf("GIF89a\2\0\2\0\x80\0\0\0\0\0\xff\xff\xff,\0\0\0\0\2\0\2\0\0\2\0;") << 2 << 2;
}

void GifDecoderTest::screenWithoutImagesIsTransparent()
{
    // Browsers show the logical screen, transparent, for one frame.
    QFETCH(QByteArray, bytes);
    QFETCH(int, width);
    QFETCH(int, height);
    GifDecoder decoder;
    const auto *data = reinterpret_cast<const unsigned char *>(bytes.constData());
    // Twice: after the open, then after rewind(), which must give back the same single transparent
    // frame.
    for (int pass = 0; pass < 2; ++pass) {
        QCOMPARE(pass == 0 ? decoder.openMemory(data, std::size_t(bytes.size())) : decoder.rewind(),
            Status::Ok);
        QCOMPARE(canvasImage(decoder), blank(width, height));
        QCOMPARE(decoder.frameIndex(), 0);
        QCOMPARE(decoder.delayMs(), GifDecoder::ShortDelayMs);
        const GifRect whole { 0, 0, width, height };
        // The changed area is the whole screen, so a view repaints all of it.
        QCOMPARE(decoder.changedArea(), whole);
        QCOMPARE(decoder.decodeNext(), Status::EndOfStream);
    }
}

void GifDecoderTest::imageWithoutAreaKeepsTheCanvas()
{
    // Between two images, one with no area is a frame of its own that
    // changes nothing but keeps its delay.
    GifWriter writer(3, 2, Palette);
    writer.addImage(controlled(solid(0, 0, 3, 2, 1), 10, DISPOSE_DO_NOT));
    // An image 0 wide at (1,0), 300 ms, disposed to background, with two pixels coded for it
    // anyway.
    writer.addEncodedImage(controlled(solid(1, 0, 0, 2, 2), 30, DISPOSE_BACKGROUND), 2,
        GifWriter::encodeLzw({ 2, 2 }, 2));
    writer.addImage(controlled(solid(2, 1, 1, 1, 3), 10, DISPOSE_DO_NOT));
    const auto &bytes = writer.finish();

    GifDecoder decoder;
    QCOMPARE(decoder.openMemory(bytes.data(), bytes.size()), Status::Ok);
    QCOMPARE(decoder.decodeNext(), Status::Ok);
    QCOMPARE(decoder.frameIndex(), 1);
    QCOMPARE(decoder.delayMs(), 300);
    QVERIFY(decoder.changedArea().isEmpty());
    QImage red(3, 2, QImage::Format_ARGB32);
    red.fill(QColor(Qt::red));
    QCOMPARE(difference(canvasImage(decoder), red), QString());
    QCOMPARE(decoder.decodeNext(), Status::Ok);
    // Its disposal to background clears an empty area, so the only change is the new blue pixel at
    // (2,1).
    red.setPixel(2, 1, Blue);
    QCOMPARE(difference(canvasImage(decoder), red), QString());
}

void GifDecoderTest::imageDataLongOrShort_data()
{
    QTest::addColumn<QByteArray>("lzw");
    QTest::addColumn<int>("reached"); // pixels of the 4x4 image the data fills

    // Indices 2, 3, 3 repeating, which the global table shows as green, blue, blue.
    std::vector<std::uint8_t> pattern(24);
    for (std::size_t i = 0; i < pattern.size(); ++i)
        pattern[i] = std::uint8_t(i % 3 == 0 ? 2 : 3);
    const auto lzw = [&pattern](std::size_t count, bool endCode) {
        vimbrel::testing::LzwOptions options;
        options.endCode = endCode;
        const auto data = GifWriter::encodeLzw(
            std::vector<std::uint8_t>(pattern.begin(), pattern.begin() + long(count)), 2, options);
        return QByteArray(reinterpret_cast<const char *>(data.data()), int(data.size()));
    };
    // Each row gives the coded pixels and how many of the 16 image pixels they reach.
    QTest::newRow("exact") << lzw(16, true) << 16;
    QTest::newRow("more pixels than the image") << lzw(24, true) << 16;
    QTest::newRow("more pixels, no end code") << lzw(24, false) << 16;
    QTest::newRow("end code after 10 pixels") << lzw(10, true) << 10;
    // 9 pixels leave fewer padding bits than a code: none is read as a pixel.
    QTest::newRow("data ends after 9 pixels") << lzw(9, false) << 9;
    QTest::newRow("no data") << QByteArray() << 0;
    // clear, the index 2, then a code the table does not hold yet.
    QTest::newRow("undefined code after 1 pixel") << QByteArray("\xd4\x01", 2) << 1;
}

void GifDecoderTest::imageDataLongOrShort()
{
    // Data past the image's last pixel is ignored; pixels the data does not
    // reach stay as the canvas was. Either way the next image reads.
    QFETCH(QByteArray, lzw);
    QFETCH(int, reached);
    GifWriter writer(5, 4, Palette);
    writer.addImage(solid(0, 0, 5, 4, 1));
    // The 4 x 4 image sits at (1,0) on a 5 x 4 canvas painted red by the first image.
    writer.addEncodedImage(
        solid(1, 0, 4, 4, 0), 2, std::vector<std::uint8_t>(lzw.begin(), lzw.end()));
    writer.addImage(solid(0, 3, 1, 1, 0));
    const auto &bytes = writer.finish();

    GifDecoder decoder;
    QCOMPARE(decoder.openMemory(bytes.data(), bytes.size()), Status::Ok);
    QCOMPARE(decoder.decodeNext(), Status::Ok);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x) {
            // i maps (x, y) to the image's own pixel order: 4 wide from x = 1, so (1,0) is 0 and
            // (1,1) is 4. Column 0 (i of -1 or 3, 7, 11) lies outside and is caught by x == 0.
            const int i = y * 4 + x - 1;
            const std::uint32_t want = x == 0 || i >= reached ? Red : i % 3 == 0 ? Green : Blue;
            QVERIFY2(pixelAt(decoder, x, y) == want,
                qPrintable(QStringLiteral("(%1,%2)").arg(x).arg(y)));
        }
    QCOMPARE(decoder.decodeNext(), Status::Ok);
    // The next image lands at (0,3) in black, so the stream was read past the odd data.
    QCOMPARE(pixelAt(decoder, 0, 3), Black);
    QCOMPARE(decoder.decodeNext(), Status::EndOfStream);
}

void GifDecoderTest::firstImageCutShowsWhatArrived()
{
    // A file cut inside its only image shows the pixels that arrived (in
    // whole data sub-blocks: giflib drops a partial one), the rest
    // transparent.
    GifWriter writer(40, 40, Palette);
    GifImage image = solid(0, 0, 40, 40, 0);
    // The same generator as scatter(), seeded 3, so the pixels vary and the data spans many
    // sub-blocks.
    std::uint32_t seed = 3;
    for (auto &index : image.indices) {
        seed = seed * 1103515245u + 12345u;
        index = std::uint8_t((seed >> 16) % 4);
    }
    writer.addImage(image);
    const std::vector<std::uint8_t> whole = writer.finish();
    const std::vector<std::uint8_t> cut(whole.begin(), whole.end() - 60);

    GifDecoder decoder;
    QCOMPARE(decoder.openMemory(cut.data(), cut.size()), Status::Ok);
    const std::uint32_t colours[] = { Black, Red, Green, Blue };
    // The end of the first row and the start of the second arrived, so the row wrap falls in
    // place.
    QCOMPARE(pixelAt(decoder, 39, 0), colours[image.indices[39]]);
    QCOMPARE(pixelAt(decoder, 0, 1), colours[image.indices[40]]);
    QCOMPARE(pixelAt(decoder, 39, 39), Transparent);
    int reached = 0;
    // Counts the leading pixels that arrived. The image uses only opaque colours, so the first
    // transparent pixel marks where the data stopped.
    while (reached < 1600 && pixelAt(decoder, reached % 40, reached / 40) != Transparent) {
        QCOMPARE(pixelAt(decoder, reached % 40, reached / 40),
            colours[image.indices[std::size_t(reached)]]);
        ++reached;
    }
    for (int p = reached; p < 1600; ++p)
        QCOMPARE(pixelAt(decoder, p % 40, p / 40), Transparent);
    // Between 200 and 1600 pixels arrived: the cut left part of the image, not all of it and not
    // only its start.
    QVERIFY(reached > 200 && reached < 1600);
    QCOMPARE(decoder.decodeNext(), Status::EndOfStream);
}

void GifDecoderTest::refusals_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<GifDecoder::Status>("status");

    // Each row is refused on open with the status given, whatever follows the bad part.
    QTest::newRow("text") << bytesOf("Ceci n'est pas un GIF.\n") << Status::NotGif;
    QTest::newRow("empty") << QByteArray() << Status::NotGif;
    QTest::newRow("png signature") << bytesOf("\x89PNG\r\n\x1a\n\0\0\0\rIHDR") << Status::NotGif;
    QTest::newRow("cut in the screen") << bytesOf("GIF89a\x0a\0\x0a\0\0\0") << Status::NotGif;
    QTest::newRow("cut in the colour table")
        << bytesOf("GIF89a\2\0\2\0\x80\0\0\0\0\0\xff") << Status::NotGif;
    // A screen of no size is refused even though an image follows it.
    QTest::newRow("zero-size screen")
        << bytesOf("GIF89a\0\0\0\0\0\0\0,\0\0\0\0\1\0\1\0\0\2\2D\1\0;") << Status::EmptyCanvas;
    QTest::newRow("20000x20000") << bytesOf("GIF89a\x20\x4e\x20\x4e\0\0\0;")
                                 << Status::CanvasTooLarge;
    QTest::newRow("4097x4096") << bytesOf("GIF89a\x01\x10\x00\x10\0\0\0;")
                               << Status::CanvasTooLarge;
}

void GifDecoderTest::refusals()
{
    QFETCH(QByteArray, bytes);
    QFETCH(GifDecoder::Status, status);
    GifDecoder decoder;
    QCOMPARE(decoder.openMemory(reinterpret_cast<const unsigned char *>(bytes.constData()),
                 std::size_t(bytes.size())),
        status);
    // A refused open leaves the decoder closed, with no canvas.
    QVERIFY(!decoder.isOpen());
    QCOMPARE(decoder.pixels(), nullptr);

    // The header alone, read from a file, refuses the same.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("refused.gif"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), qint64(bytes.size()));
    file.close();
    // openHeader() reads only the start of the file, yet it must reach the same verdict as a full
    // open from memory.
    QCOMPARE(decoder.openHeader(QFile::encodeName(path).toStdString()), status);
    QVERIFY(!decoder.isOpen());
    QCOMPARE(decoder.pixels(), nullptr);
}

// The header tells the size having read a few bytes, however far the first
// image lies; a reader cancelled inside a long comment stops there.
void GifDecoderTest::headerFirstAndCancelInsideAComment()
{
    QTemporaryDir dir;
    const std::string path
        = QFile::encodeName(dir.filePath(QStringLiteral("said.gif"))).toStdString();
    // A 16 MiB comment placed before the first image.
    const std::int64_t comment = std::int64_t(16) << 20;
    QVERIFY(vimbrel::testing::writeCommentedGif(path, comment));
    // A negative count turns the checks on bytes read off; the other checks still run.
    const bool counted = vimbrel::testing::threadBytesRead() >= 0;

    GifDecoder decoder;
    std::atomic<bool> cancel { false };
    decoder.setCancelFlag(&cancel);
    std::int64_t before = vimbrel::testing::threadBytesRead();
    QCOMPARE(decoder.openHeader(path), Status::Ok);
    if (counted)
        // One buffer's worth.
        QVERIFY(vimbrel::testing::threadBytesRead() - before <= 128 * 1024);
    QCOMPARE(decoder.width(), 4);
    QCOMPARE(decoder.height(), 4);
    cancel = true;
    before = vimbrel::testing::threadBytesRead();
    // With the flag already set, decodeFirst() stops inside the comment, reports Cancelled and
    // closes the decoder.
    QCOMPARE(decoder.decodeFirst(), Status::Cancelled);
    QVERIFY(!decoder.isOpen());
    if (counted) {
        const std::int64_t read = vimbrel::testing::threadBytesRead() - before;
        // Less than a sixteenth of the comment, 1 MiB, was read before the cancel was seen.
        QVERIFY2(read < comment / 16, qPrintable(QString::number(read)));
    }

    cancel = false;
    // With the flag cleared, the same decoder opens again and decodes the image that lies past the
    // comment.
    QCOMPARE(decoder.openHeader(path), Status::Ok);
    QCOMPARE(decoder.decodeFirst(), Status::Ok);
    QCOMPARE(pixelAt(decoder, 3, 3), Red);
}

void GifDecoderTest::oversizedScreenIsRefusedWithoutAllocating()
{
    // A wide strip within the area limit is shown; a huge screen is refused
    // from its header, even when the file holds a valid image.
    GifWriter strip(65535, 1, Palette);
    // 65535 is the widest a GIF's 16-bit width field allows; one row keeps the area small.
    strip.addImage(solid(0, 0, 65535, 1, 2));
    const auto &stripBytes = strip.finish();
    GifDecoder decoder;
    QCOMPARE(decoder.openMemory(stripBytes.data(), stripBytes.size()), Status::Ok);
    QCOMPARE(pixelAt(decoder, 65534, 0), Green);

    GifWriter huge(20000, 20000, Palette);
    huge.addImage(solid(0, 0, 1, 1, 2));
    const auto &hugeBytes = huge.finish();
    // 20000 x 20000 is 400 million pixels, refused from the header, so no canvas is made for the 1
    // x 1 image.
    QCOMPARE(decoder.openMemory(hugeBytes.data(), hugeBytes.size()), Status::CanvasTooLarge);
    // A refusal also resets the size, not only the canvas.
    QCOMPARE(decoder.width(), 0);
    QCOMPARE(decoder.pixels(), nullptr);

    // Also from a file, and the file is let go.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("huge.gif"));
    QVERIFY(huge.save(QFile::encodeName(path).toStdString()));
    QCOMPARE(decoder.open(QFile::encodeName(path).toStdString()), Status::CanvasTooLarge);
    QVERIFY(QFile::remove(path));
    // Once the file is removed, the same path gives CannotOpen, not a stale answer from the
    // earlier open.
    QCOMPARE(decoder.open(QFile::encodeName(path).toStdString()), Status::CannotOpen);
}

void GifDecoderTest::onlyRegularFilesAreOpened_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("fifo") << QStringLiteral("fifo");
    QTest::newRow("symlink to a fifo") << QStringLiteral("link");
    QTest::newRow("directory") << QStringLiteral("directory");
}

void GifDecoderTest::onlyRegularFilesAreOpened()
{
    // Something other than a file under a GIF's name is refused at once; a
    // FIFO nobody writes to must not hold the caller in open() or read().
#ifdef Q_OS_UNIX
    QFETCH(QString, kind);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray fifo = QFile::encodeName(dir.filePath(QStringLiteral("fifo")));
    // A FIFO that nobody writes to: opening it for reading would block.
    QCOMPARE(::mkfifo(fifo.constData(), 0600), 0);
    const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("x.gif")));
    if (kind == QLatin1String("fifo"))
        QCOMPARE(::rename(fifo.constData(), path.constData()), 0);
    else if (kind == QLatin1String("link"))
        QCOMPARE(::symlink(fifo.constData(), path.constData()), 0);
    else
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("x.gif")));

    GifDecoder decoder;
    // Opened on another thread so that a blocking open() cannot hang the test itself; ten seconds
    // are allowed.
    auto opened = std::async(
        std::launch::async, [&decoder, &path] { return decoder.open(path.toStdString()); });
    if (opened.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        // A writer that comes and goes releases the blocked open, and its
        // reads then see the end, so the test fails instead of hanging.
        const int writer = ::open(path.constData(), O_WRONLY);
        if (writer >= 0)
            ::close(writer);
        opened.wait();
        QFAIL("open() blocked on a file that is not a regular file");
    }
    // Each kind, including a link that leads to a FIFO, is refused with CannotOpen.
    QCOMPARE(opened.get(), Status::CannotOpen);
    QVERIFY(!decoder.isOpen());
#else
    QSKIP("FIFOs and symbolic links are made with POSIX calls");
#endif
}

void GifDecoderTest::garbageNeverCrashes()
{
    // Every prefix of a valid GIF, and the GIF with bytes flipped one at a
    // time: each either plays some frames or is refused, and ends.
    QFile file(suitePath(QStringLiteral("animated_transparent_frame_restoreprev_loop.gif")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray original = file.readAll();
    const auto run = [](const QByteArray &bytes) {
        GifDecoder decoder;
        const auto *data = reinterpret_cast<const unsigned char *>(bytes.constData());
        if (decoder.openMemory(data, std::size_t(bytes.size())) != Status::Ok)
            return 0;
        int frames = 1;
        while (decoder.decodeNext() == Status::Ok)
            ++frames;
        return frames;
    };
    // The intact file plays its four frames.
    QCOMPARE(run(original), 4);
    int played = 0;
    // Every prefix, from empty to one byte short, must open or be refused and end; at least one of
    // them plays a frame.
    for (int size = 0; size < original.size(); ++size)
        played += run(original.left(size)) > 0;
    QVERIFY(played > 0);
    for (int i = 0; i < original.size(); ++i) {
        QByteArray damaged = original;
        // XOR with 0x5a changes four bits of one byte at a time.
        damaged[i] = char(damaged[i] ^ 0x5a);
        // A damaged byte may not add frames, except in the first 13 bytes, the header and logical
        // screen descriptor, which set the screen and its colour table.
        QVERIFY(run(damaged) <= 4 || i < 13);
    }
}

// Runs with a core application: the tests use QImage but open no window.
QTEST_GUILESS_MAIN(GifDecoderTest)
#include "GifDecoderTest.moc"
