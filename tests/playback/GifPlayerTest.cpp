// SPDX-License-Identifier: GPL-3.0-or-later

// The player gives its frames in order with their delays, loops as the loop
// extension says by reading the file again, keeps playing a file renamed or
// deleted under it, and answers steps and the count from its decoding thread:
// a call from its owner never waits for that thread.
#include "GifPlayer.h"
#include "GifWriter.h"

#include <gif_lib.h>

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <condition_variable>
#include <future>
#include <mutex>
#include <optional>

using vimbrel::GifDecoder;
using vimbrel::GifPlayer;
using vimbrel::GifRect;
using vimbrel::testing::GifImage;
using vimbrel::testing::GifWriter;
using vimbrel::testing::Rgb;
using Status = GifDecoder::Status;
using namespace std::chrono_literals;

namespace {

const std::vector<Rgb> Palette
    = { Rgb { 0, 0, 0 }, Rgb { 255, 0, 0 }, Rgb { 0, 255, 0 }, Rgb { 0, 0, 255 } };
const std::uint32_t Colours[] = { 0xff000000u, 0xffff0000u, 0xff00ff00u, 0xff0000ffu };

// Frame i is filled with colour i + 1, with the given delays in hundredths.
void writeGif(
    const QString &path, const std::vector<int> &delays, const char *loop = nullptr, int count = 0)
{
    GifWriter writer(4, 4, Palette);
    if (loop)
        writer.addLoop(loop, count);
    for (std::size_t i = 0; i < delays.size(); ++i) {
        GifImage image;
        image.width = image.height = 4;
        image.indices = GifWriter::fill(4, 4, std::uint8_t(1 + i % 3));
        image.control = true;
        image.delay = delays[i];
        writer.addImage(image);
    }
    QVERIFY(writer.save(QFile::encodeName(path).toStdString()));
}

std::string native(const QString &path)
{
    return QFile::encodeName(path).toStdString();
}

// Small images moving over a 8x8 canvas, with the three disposals in turn
// and a transparent colour, so that each frame depends on those before; with
// `covering`, every fourth image covers the canvas, opaque, the next ones
// drawn over it.
void writeLayeredGif(const QString &path, int frames, int loops, bool covering = false)
{
    GifWriter writer(8, 8, Palette);
    if (loops >= 0)
        writer.addLoop("NETSCAPE2.0", loops);
    for (int i = 0; i < frames; ++i) {
        GifImage image;
        image.control = true;
        image.delay = 2;
        image.disposal = 1 + i % 3;
        if (covering && i % 4 == 1) {
            image.width = image.height = 8;
            image.indices = GifWriter::fill(8, 8, std::uint8_t(i % 4));
            image.indices[std::size_t(i % 64)] = std::uint8_t(1 + i % 3);
            writer.addImage(image);
            continue;
        }
        image.left = i % 6;
        image.top = (i * 5) % 6;
        image.width = image.height = 3;
        image.indices = GifWriter::fill(3, 3, std::uint8_t(1 + i % 3));
        image.indices[std::size_t(i % 9)] = 0;
        image.transparent = 0;
        writer.addImage(image);
    }
    QVERIFY(writer.save(native(path)));
}

// Every frame of a pass as a decoder going forward composes it.
std::vector<std::vector<std::uint32_t>> forwardFrames(const QString &path)
{
    std::vector<std::vector<std::uint32_t>> frames;
    GifDecoder decoder;
    if (decoder.open(native(path)) != Status::Ok)
        return frames;
    const std::size_t count = std::size_t(decoder.width()) * std::size_t(decoder.height());
    do
        frames.emplace_back(decoder.pixels(), decoder.pixels() + count);
    while (decoder.decodeNext() == Status::Ok);
    return frames;
}

// Drives a player as an event loop would, waiting for the decoding thread
// through the ready handler rather than sleeping. The handler can be made to
// hold the decoding thread until released.
class Driver
{
public:
    explicit Driver(GifPlayer &player)
        : m_player(player)
    {
        m_player.setReadyHandler([this] {
            std::unique_lock<std::mutex> lock(m_mutex);
            ++m_calls;
            m_called.notify_all();
            m_released.wait(lock, [this] { return !m_holding; });
        });
    }
    ~Driver()
    {
        release();
        m_player.setReadyHandler({});
    }

    // The next ready handler call keeps the decoding thread until release().
    void hold()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_holding = true;
    }
    void release()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_holding = false;
        m_released.notify_all();
    }
    int calls()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_calls;
    }
    // Waits for a handler call after the `calls` th.
    bool waitAfter(int calls)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_called.wait_for(lock, 10s, [&] { return m_calls > calls; });
    }

    // Loads, and shows the first frame once the decoding thread has it.
    Status load(const std::string &path)
    {
        const Status status = m_player.load(path);
        for (GifRect changed; status == Status::Ok;) {
            const int before = calls();
            if (m_player.takeFirst(&changed) || !waitAfter(before))
                break;
        }
        return status;
    }

    // Shows the next frame and gives the area it changed; nothing when the
    // animation is over.
    std::optional<GifRect> next()
    {
        for (;;) {
            const int before = calls();
            GifRect changed;
            if (m_player.takeNext(&changed))
                return changed;
            if (!m_player.isAnimating() || !waitAfter(before))
                return std::nullopt;
        }
    }

    // Shows frames until the animation ends (or `limit` frames).
    int playToEnd(int limit)
    {
        int shown = 0;
        while (shown < limit && next())
            ++shown;
        return shown;
    }

    // Takes the steps' answers until none is pending; whether the frame moved.
    bool settle()
    {
        bool moved = false;
        for (;;) {
            const int before = calls();
            GifRect changed;
            moved = m_player.takeSteps(&changed) || moved;
            if (!m_player.stepsPending())
                return moved;
            if (!waitAfter(before))
                return moved;
        }
    }
    bool step(int direction)
    {
        m_player.requestStep(direction);
        return settle();
    }

    // The count once the decoding thread gave it.
    int count()
    {
        m_player.requestCount();
        for (;;) {
            const int before = calls();
            if (const int count = m_player.frameCount())
                return count;
            if (!waitAfter(before))
                return 0;
        }
    }

private:
    GifPlayer &m_player;
    std::mutex m_mutex;
    std::condition_variable m_called;
    std::condition_variable m_released;
    int m_calls = 0;
    bool m_holding = false;
};

} // namespace

class GifPlayerTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void framesComeInOrderWithTheirDelays();
    void loopCounts_data();
    void loopCounts();
    void stillImageStopsAtOnce();
    void imageOffTheScreenStillTakesItsTurn();
    void renamedThenDeletedFileKeepsPlaying();
    void loadReplacesAndRefusalLeavesNothing();
    void stepsBackToTheFramesPlayedForward_data();
    void stepsBackToTheFramesPlayedForward();
    void requestsNeverWaitForTheDecodingThread();
    void keysInARowAreFoldedNotLost();
    void countIsNeverBelowTheFrameShown();
    void countFollowsAFileGrownInPlace();
    void fileWrittenOverInPlaceKeepsPlaying_data();
    void fileWrittenOverInPlaceKeepsPlaying();
    void firstFrameComesFromTheDecodingThread();

private:
    // Plays `played` frames of a layered GIF read from the file, looping.
    void playStreamed(GifPlayer &player, Driver &driver, int frames, int played);

    QTemporaryDir m_dir;
    QString m_path;
};

void GifPlayerTest::playStreamed(GifPlayer &player, Driver &driver, int frames, int played)
{
    writeLayeredGif(m_path, frames, 0);
    player.setLoopCacheBudget(0);
    QCOMPARE(driver.load(native(m_path)), Status::Ok);
    QCOMPARE(driver.playToEnd(played), played);
}

void GifPlayerTest::init()
{
    QVERIFY(m_dir.isValid());
    m_path = m_dir.filePath(QStringLiteral("anim.gif"));
    QFile::remove(m_path);
}

void GifPlayerTest::framesComeInOrderWithTheirDelays()
{
    writeGif(m_path, { 2, 3, 4 }, "NETSCAPE2.0", 0);
    GifPlayer player;
    Driver driver(player);
    QCOMPARE(driver.load(native(m_path)), Status::Ok);
    QCOMPARE(player.delayMs(), 20);
    QCOMPARE(player.pixels()[0], Colours[1]);

    const GifRect whole { 0, 0, 4, 4 };
    QCOMPARE(driver.next().value_or(GifRect {}), whole);
    QCOMPARE(player.frameIndex(), 1);
    QCOMPARE(player.delayMs(), 30);
    QCOMPARE(player.pixels()[5], Colours[2]);

    QVERIFY(driver.next());
    QCOMPARE(player.delayMs(), 40);
    // The second pass starts from the first frame again.
    QVERIFY(driver.next());
    QCOMPARE(player.frameIndex(), 0);
    QCOMPARE(player.delayMs(), 20);
    QCOMPARE(player.pixels()[15], Colours[1]);
    QCOMPARE(player.framesShown(), 4);
}

void GifPlayerTest::loopCounts_data()
{
    QTest::addColumn<QString>("application");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("framesShown"); // of 3 frames per pass; 0: forever

    QTest::newRow("no loop extension") << QString() << 0 << 3;
    QTest::newRow("netscape 1") << QStringLiteral("NETSCAPE2.0") << 1 << 6;
    QTest::newRow("animexts 2") << QStringLiteral("ANIMEXTS1.0") << 2 << 9;
    QTest::newRow("netscape forever") << QStringLiteral("NETSCAPE2.0") << 0 << 0;
}

void GifPlayerTest::loopCounts()
{
    QFETCH(QString, application);
    QFETCH(int, count);
    QFETCH(int, framesShown);
    const QByteArray name = application.toLatin1();
    writeGif(m_path, { 0, 1, 5 }, name.isEmpty() ? nullptr : name.constData(), count);

    GifPlayer player;
    Driver driver(player);
    QCOMPARE(driver.load(native(m_path)), Status::Ok);
    const int limit = 40;
    const int shown = 1 + driver.playToEnd(limit);
    if (framesShown == 0) {
        QCOMPARE(shown, limit + 1);
        QVERIFY(player.isAnimating());
        return;
    }
    QCOMPARE(shown, framesShown);
    QCOMPARE(player.framesShown(), framesShown);
    QVERIFY(!player.isAnimating());
    // It stays on the last frame.
    QCOMPARE(player.frameIndex(), 2);
    QCOMPARE(player.pixels()[0], Colours[3]);
    GifRect changed;
    QVERIFY(!player.takeNext(&changed));
}

void GifPlayerTest::stillImageStopsAtOnce()
{
    writeGif(m_path, { 0 }, "NETSCAPE2.0", 0);
    GifPlayer player;
    Driver driver(player);
    QCOMPARE(driver.load(native(m_path)), Status::Ok);
    QVERIFY(!driver.next());
    QVERIFY(!player.isAnimating());
    QCOMPARE(player.pixels()[0], Colours[1]);
}

void GifPlayerTest::imageOffTheScreenStillTakesItsTurn()
{
    GifWriter writer(4, 4, Palette);
    writer.addLoop("NETSCAPE2.0", 0);
    GifImage image;
    image.control = true;
    image.delay = 2;
    image.width = image.height = 4;
    image.indices = GifWriter::fill(4, 4, 1);
    writer.addImage(image);
    image.left = image.top = 50;
    image.delay = 3;
    writer.addImage(image);
    image.left = image.top = 0;
    image.width = image.height = 1;
    image.indices = GifWriter::fill(1, 1, 3);
    writer.addImage(image);
    QVERIFY(writer.save(native(m_path)));

    GifPlayer player;
    Driver driver(player);
    QCOMPARE(driver.load(native(m_path)), Status::Ok);
    const auto away = driver.next();
    QVERIFY(away);
    QVERIFY(away->isEmpty());
    QCOMPARE(player.frameIndex(), 1);
    QCOMPARE(player.delayMs(), 30);
    const GifRect corner { 0, 0, 1, 1 };
    QCOMPARE(driver.next().value_or(GifRect {}), corner);
    QCOMPARE(player.pixels()[0], Colours[3]);
}

void GifPlayerTest::renamedThenDeletedFileKeepsPlaying()
{
    writeGif(m_path, { 2, 2, 2 }, "NETSCAPE2.0", 0);
    GifPlayer player;
    Driver driver(player);
    QCOMPARE(driver.load(native(m_path)), Status::Ok);
    QVERIFY(driver.next());

    const QString renamed = m_dir.filePath(QStringLiteral("renamed.gif"));
    QVERIFY(QFile::rename(m_path, renamed));
    // Through a loop, which reads the file from its start again.
    QCOMPARE(driver.playToEnd(4), 4);
    QCOMPARE(player.frameIndex(), 2);

    QVERIFY(QFile::remove(renamed));
    QCOMPARE(driver.playToEnd(6), 6);
    QVERIFY(player.isAnimating());
    QCOMPARE(player.framesShown(), 12);
}

void GifPlayerTest::stepsBackToTheFramesPlayedForward_data()
{
    QTest::addColumn<bool>("cached");
    QTest::addColumn<int>("loops"); // -1: no loop extension
    QTest::addColumn<int>("played"); // frames advanced before the steps
    QTest::addColumn<bool>("covering"); // images covering the canvas among them

    // 20 frames: marks every 5 once a pass is known, every 8 before, and at
    // every image covering the canvas.
    QTest::newRow("cached, second pass") << true << 0 << 23 << false;
    QTest::newRow("streamed, second pass") << false << 0 << 23 << false;
    QTest::newRow("cached, first pass") << true << 0 << 17 << false;
    QTest::newRow("streamed, first pass") << false << 0 << 17 << false;
    QTest::newRow("played once, over") << true << -1 << 40 << false;
    QTest::newRow("streamed twice, over") << false << 1 << 60 << false;
    QTest::newRow("covering, cached, second pass") << true << 0 << 23 << true;
    QTest::newRow("covering, streamed, second pass") << false << 0 << 23 << true;
    QTest::newRow("covering, streamed, first pass") << false << 0 << 17 << true;
    QTest::newRow("covering, streamed twice, over") << false << 1 << 60 << true;
}

// Back, through the marks, the pass's start and the file read again after the
// end, gives the pixels going forward gave; so does forward again after it.
void GifPlayerTest::stepsBackToTheFramesPlayedForward()
{
    QFETCH(bool, cached);
    QFETCH(int, loops);
    QFETCH(int, played);
    QFETCH(bool, covering);
    const int frames = 20;
    writeLayeredGif(m_path, frames, loops, covering);
    const auto expected = forwardFrames(m_path);
    QCOMPARE(int(expected.size()), frames);

    GifPlayer player;
    const auto shows = [&](int index) {
        return player.frameIndex() == index
            && std::equal(expected[std::size_t(index)].begin(), expected[std::size_t(index)].end(),
                player.pixels());
    };
    if (!cached)
        player.setLoopCacheBudget(0);
    Driver driver(player);
    QCOMPARE(driver.load(native(m_path)), Status::Ok);
    player.keepMarks();
    driver.playToEnd(played);
    const int from = player.frameIndex();

    // Down to the first frame; past it, to the last when a pass is known.
    for (int index = from - 1; index >= 0; --index) {
        QVERIFY(driver.step(-1));
        QVERIFY2(shows(index), qPrintable(QString::number(index)));
    }
    const bool passKnown = played >= frames;
    QCOMPARE(driver.step(-1), passKnown && loops >= 0);
    QVERIFY(shows(passKnown && loops >= 0 ? frames - 1 : 0));
    if (passKnown && loops >= 0) {
        QVERIFY(driver.step(-1));
        QVERIFY(shows(frames - 2));
        QVERIFY(driver.step(1));
        QVERIFY(shows(frames - 1));
        // Past the last pass's end there is nothing more.
        QCOMPARE(driver.step(1), loops == 0);
        QVERIFY(shows(loops == 0 ? 0 : frames - 1));
    }
    // Forward over the rest of the pass, and back again by one.
    for (int index = player.frameIndex() + 1; index < frames; ++index) {
        QVERIFY(driver.step(1));
        QVERIFY2(shows(index), qPrintable(QString::number(index)));
    }
    QVERIFY(driver.step(-1));
    QVERIFY(shows(frames - 2));
    // Playing on from a step back gives the next frames.
    QVERIFY(driver.next());
    QVERIFY(shows(frames - 1));
}

// With the decoding thread held, every call the owner makes returns: nothing
// it asks waits for that thread or reads the file. What was asked is
// answered once the thread goes on.
void GifPlayerTest::requestsNeverWaitForTheDecodingThread()
{
    const int frames = 40;
    GifPlayer player;
    Driver driver(player);
    playStreamed(player, driver, frames, 5);
    const auto expected = forwardFrames(m_path);

    driver.hold();
    // Frames until one is still being decoded: its handler call keeps the thread.
    for (;;) {
        const int before = driver.calls();
        GifRect changed;
        if (!player.takeNext(&changed)) {
            QVERIFY(driver.waitAfter(before));
            break;
        }
    }
    const int shown = player.frameIndex();
    QVERIFY(shown >= 2 && shown < frames - 2);

    auto asked = std::async(std::launch::async, [&] {
        player.requestStep(1);
        GifRect area;
        player.takeSteps(&area); // the frame decoded ahead: at once
        player.requestStep(1); // the one after: being decoded, held
        for (int i = 0; i < 4; ++i)
            player.requestStep(-1);
        player.takeSteps(&area);
        player.requestCount();
        return player.frameCount();
    });
    QVERIFY2(asked.wait_for(10s) == std::future_status::ready, "an owner's call waited");
    // Unknown, unless the frames before the hold went through a whole pass.
    const int count = asked.get();
    QVERIFY2(count == 0 || count == frames, qPrintable(QString::number(count)));
    QCOMPARE(player.frameIndex(), shown + 1);
    QVERIFY(player.stepsPending());

    driver.release();
    driver.settle();
    QCOMPARE(player.frameIndex(), shown - 2);
    QVERIFY(std::equal(expected[std::size_t(shown - 2)].begin(),
        expected[std::size_t(shown - 2)].end(), player.pixels()));
    QCOMPARE(driver.count(), frames);
}

// Ten keys back pressed before the first is answered end ten frames back,
// composed once; keys both ways go in the order pressed.
void GifPlayerTest::keysInARowAreFoldedNotLost()
{
    GifPlayer player;
    Driver driver(player);
    playStreamed(player, driver, 30, 25);
    QCOMPARE(player.frameIndex(), 25);
    const auto expected = forwardFrames(m_path);

    const long long shown = player.framesShown();
    for (int i = 0; i < 10; ++i)
        player.requestStep(-1);
    driver.settle();
    QCOMPARE(player.frameIndex(), 15);
    QCOMPARE(player.framesShown(), shown + 1);
    QVERIFY(std::equal(expected[15].begin(), expected[15].end(), player.pixels()));

    // Back three, forward two, back one: 13.
    for (int direction : { -1, -1, -1, 1, 1, -1 })
        player.requestStep(direction);
    driver.settle();
    QCOMPARE(player.frameIndex(), 13);
    QVERIFY(std::equal(expected[13].begin(), expected[13].end(), player.pixels()));
}

// The count said before a pass ends is the one the pass ends with, never
// below the frame on show: counted from a file still being written, it is
// not known again until the pass ends.
void GifPlayerTest::countIsNeverBelowTheFrameShown()
{
#ifdef Q_OS_WIN
    QSKIP("a GIF this small is read whole at its opening on Windows: a later change is not seen");
#endif
    const int frames = 12;
    writeLayeredGif(m_path, frames, 0);
    QFile file(m_path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray whole = file.readAll();
    file.close();

    // Written up to the fifth image: the trailer and the rest come later.
    GifDecoder partial;
    QCOMPARE(partial.openMemory(reinterpret_cast<const unsigned char *>(whole.constData()),
                 std::size_t(whole.size())),
        Status::Ok);
    for (int i = 0; i < 4; ++i)
        QCOMPARE(partial.decodeNext(), Status::Ok);
    GifDecoder::Mark mark;
    QVERIFY(partial.setMark(mark));
    const qint64 cut = qint64(mark.offset);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(whole.left(cut));
    file.close();

    GifPlayer player;
    Driver driver(player);
    QCOMPARE(driver.load(native(m_path)), Status::Ok);
    QCOMPARE(player.frameCount(), 0);
    QCOMPARE(driver.count(), 5);

    QVERIFY(file.open(QIODevice::Append));
    file.write(whole.mid(cut));
    file.close();
    for (int shown = 2; shown <= frames; ++shown) {
        QVERIFY(driver.next());
        const int count = player.frameCount();
        QVERIFY2(count == 0 || count > player.frameIndex(),
            qPrintable(QStringLiteral("%1/%2").arg(player.frameIndex() + 1).arg(count)));
    }
    QVERIFY(driver.next());
    QCOMPARE(player.frameIndex(), 0);
    QCOMPARE(player.frameCount(), frames);
}

// A pass known, then the file rewritten in place with more images: the next
// passes read them, and the count said is never below the frame on show.
void GifPlayerTest::countFollowsAFileGrownInPlace()
{
#ifdef Q_OS_WIN
    QSKIP("a GIF this small is read whole at its opening on Windows: a later change is not seen");
#endif
    writeLayeredGif(m_path, 5, 0);
    GifPlayer player;
    player.setLoopCacheBudget(0);
    Driver driver(player);
    QCOMPARE(driver.load(native(m_path)), Status::Ok);
    while (player.frameCount() == 0)
        QVERIFY(driver.next());
    QCOMPARE(player.frameCount(), 5);

    const QString longer = m_dir.filePath(QStringLiteral("longer.gif"));
    writeLayeredGif(longer, 12, 0);
    QFile source(longer);
    QVERIFY(source.open(QIODevice::ReadOnly));
    QFile file(m_path);
    QVERIFY(file.open(QIODevice::WriteOnly)); // the same file, emptied
    file.write(source.readAll());
    file.close();

    int highest = 0;
    for (int shown = 0; shown < 40; ++shown) {
        QVERIFY(driver.next());
        highest = std::max(highest, player.frameIndex() + 1);
        const int count = player.frameCount();
        QVERIFY2(count == 0 || count > player.frameIndex(),
            qPrintable(QStringLiteral("%1/%2").arg(player.frameIndex() + 1).arg(count)));
    }
    QCOMPARE(highest, 12);
    QCOMPARE(player.frameCount(), 12);
}

void GifPlayerTest::fileWrittenOverInPlaceKeepsPlaying_data()
{
    QTest::addColumn<int>("written"); // bytes of the new file there while the pass ends

    QTest::newRow("emptied") << 0;
    QTest::newRow("header cut") << 8;
    QTest::newRow("header, no image") << 40;
    QTest::newRow("first image cut") << 60;
}

// Another program writes the file on show over in place, as a save does,
// while the window still shows it (a menu open holds back the report of the
// change): the frame on show stays while the start is not whole, the
// animation goes on with what is written once it is, and the label never
// tells a count at or below the frame shown.
void GifPlayerTest::fileWrittenOverInPlaceKeepsPlaying()
{
#ifdef Q_OS_WIN
    QSKIP("a GIF this small is read whole at its opening on Windows: a later change is not seen");
#endif
    QFETCH(int, written);
    writeLayeredGif(m_path, 9, 0);
    const QString other = m_dir.filePath(QStringLiteral("other.gif"));
    writeLayeredGif(other, 18, 0, true);
    QFile source(other);
    QVERIFY(source.open(QIODevice::ReadOnly));
    const QByteArray bytes = source.readAll();
    QVERIFY(bytes.size() > written);

    GifPlayer player;
    player.setLoopCacheBudget(0);
    Driver driver(player);
    QCOMPARE(driver.load(native(m_path)), Status::Ok);
    QCOMPARE(driver.playToEnd(4), 4);

    QFile file(m_path);
    QVERIFY(file.open(QIODevice::WriteOnly)); // the same file, emptied
    QCOMPARE(file.write(bytes.left(written)), qint64(written));
    QVERIFY(file.flush());
    const auto countAgrees = [&player] {
        const int count = player.frameCount();
        return count == 0 || count > player.frameIndex();
    };
    std::vector<std::uint32_t> held;
    for (int shown = 0; shown < 30; ++shown) {
        QVERIFY2(driver.next(),
            qPrintable(QStringLiteral("stopped on %1").arg(player.frameIndex() + 1)));
        QVERIFY(countAgrees());
        // What was read ahead is shown first; then the last frame read stays.
        if (shown == 10)
            held.assign(player.pixels(), player.pixels() + 64);
        if (shown > 10)
            QVERIFY(std::equal(held.begin(), held.end(), player.pixels()));
    }
    QCOMPARE(player.frameIndex(), 8);

    QCOMPARE(file.write(bytes.mid(written)), qint64(bytes.size() - written));
    file.close();
    const std::vector<std::vector<std::uint32_t>> frames = forwardFrames(other);
    int highest = 0;
    bool matched = true;
    for (int shown = 0; shown < 60; ++shown) {
        QVERIFY(driver.next());
        QVERIFY2(countAgrees(),
            qPrintable(
                QStringLiteral("%1/%2").arg(player.frameIndex() + 1).arg(player.frameCount())));
        if (highest > 0 || player.frameIndex() == 0)
            matched = matched
                && std::equal(frames[std::size_t(player.frameIndex())].begin(),
                    frames[std::size_t(player.frameIndex())].end(), player.pixels());
        highest = std::max(highest, player.frameIndex() + 1);
    }
    QCOMPARE(highest, 18);
    QVERIFY(matched);
    QCOMPARE(player.frameCount(), 18);
}

// Load reads the header alone: the size is known, the frame transparent,
// until the decoding thread has the first image, past a long comment. Keys
// pressed meanwhile go from the first frame, once it is shown.
void GifPlayerTest::firstFrameComesFromTheDecodingThread()
{
    QVERIFY(vimbrel::testing::writeCommentedGif(native(m_path), std::int64_t(4) << 20));
    GifPlayer player;
    Driver driver(player);
    QCOMPARE(player.load(native(m_path)), Status::Ok);
    QCOMPARE(player.width(), 4);
    QCOMPARE(player.height(), 4);
    GifRect changed;
    QVERIFY(!player.takeNext(&changed));
    QVERIFY(!player.takeSteps(&changed));
    // Until it is taken, whether the thread has it or not.
    QCOMPARE(player.framesShown(), 0);
    QCOMPARE(player.pixels()[0], 0u);
    player.requestStep(1);
    QVERIFY(player.stepsPending());

    for (;;) {
        const int before = driver.calls();
        if (player.takeFirst(&changed))
            break;
        QVERIFY(driver.waitAfter(before));
    }
    QCOMPARE(changed, (GifRect { 0, 0, 4, 4 }));
    QCOMPARE(player.framesShown(), 1);
    QCOMPARE(player.frameIndex(), 0);
    QCOMPARE(player.pixels()[15], Colours[1]);
    QVERIFY(player.takeFirst(&changed));
    QVERIFY(changed.isEmpty());
    // One image, no loop: the step forward has nowhere to go.
    driver.settle();
    QCOMPARE(player.frameIndex(), 0);
    QCOMPARE(player.framesShown(), 1);
    QVERIFY(!player.stepsPending());
}

void GifPlayerTest::loadReplacesAndRefusalLeavesNothing()
{
    writeGif(m_path, { 2, 2 }, "NETSCAPE2.0", 0);
    GifPlayer player;
    QCOMPARE(player.load(native(m_path)), Status::Ok);
    QVERIFY(player.isAnimating());

    const QString text = m_dir.filePath(QStringLiteral("text.gif"));
    QFile file(text);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("pas une image");
    file.close();
    QCOMPARE(player.load(native(text)), Status::NotGif);
    QVERIFY(!player.isLoaded());
    QVERIFY(!player.isAnimating());
    QCOMPARE(player.width(), 0);
    QCOMPARE(player.pixels(), nullptr);
}

QTEST_GUILESS_MAIN(GifPlayerTest)
#include "GifPlayerTest.moc"
