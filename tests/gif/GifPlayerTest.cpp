// SPDX-License-Identifier: GPL-3.0-or-later

// The player shows each frame at the previous frame's due time plus its
// delay, loops as the loop extension says by reading the file again, and
// keeps playing a file renamed or deleted under it.
#include "GifPlayer.h"
#include "GifWriter.h"

#include <gif_lib.h>

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <condition_variable>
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
// and a transparent colour, so that each frame depends on those before.
void writeLayeredGif(const QString &path, int frames, int loops)
{
    GifWriter writer(8, 8, Palette);
    if (loops >= 0)
        writer.addLoop("NETSCAPE2.0", loops);
    for (int i = 0; i < frames; ++i) {
        GifImage image;
        image.left = i % 6;
        image.top = (i * 5) % 6;
        image.width = image.height = 3;
        image.indices = GifWriter::fill(3, 3, std::uint8_t(1 + i % 3));
        image.indices[std::size_t(i % 9)] = 0;
        image.control = true;
        image.delay = 2;
        image.transparent = 0;
        image.disposal = 1 + i % 3;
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
// through the ready handler rather than sleeping.
class Driver
{
public:
    explicit Driver(GifPlayer &player)
        : m_player(player)
    {
        m_player.setReadyHandler([this] {
            std::lock_guard<std::mutex> lock(m_mutex);
            ++m_calls;
            m_called.notify_all();
        });
    }
    ~Driver() { m_player.setReadyHandler({}); }

    // Shows the frame due at `now` and gives the area it changed; nothing
    // when the animation is over.
    std::optional<GifRect> step(GifPlayer::Clock::time_point now)
    {
        for (;;) {
            int calls;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                calls = m_calls;
            }
            GifRect changed;
            if (m_player.advance(now, &changed))
                return changed;
            if (!m_player.isAnimating())
                return std::nullopt;
            std::unique_lock<std::mutex> lock(m_mutex);
            if (!m_called.wait_for(lock, 10s, [&] { return m_calls > calls; }))
                return std::nullopt;
        }
    }

    // Steps at each due time until the animation ends (or `limit` frames).
    int playToEnd(int limit)
    {
        int shown = 0;
        while (shown < limit && step(m_player.nextDue()))
            ++shown;
        return shown;
    }

private:
    GifPlayer &m_player;
    std::mutex m_mutex;
    std::condition_variable m_called;
    int m_calls = 0;
};

} // namespace

class GifPlayerTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void framesFollowTheSteadySchedule();
    void pauseShiftsTheSchedule();
    void loopCounts_data();
    void loopCounts();
    void stillImageStopsAtOnce();
    void imageOffTheScreenStillTakesItsTurn();
    void renamedThenDeletedFileKeepsPlaying();
    void loadReplacesAndRefusalLeavesNothing();
    void stepsBackToTheFramesPlayedForward_data();
    void stepsBackToTheFramesPlayedForward();

private:
    QTemporaryDir m_dir;
    QString m_path;
};

void GifPlayerTest::init()
{
    QVERIFY(m_dir.isValid());
    m_path = m_dir.filePath(QStringLiteral("anim.gif"));
    QFile::remove(m_path);
}

void GifPlayerTest::framesFollowTheSteadySchedule()
{
    writeGif(m_path, { 2, 3, 4 }, "NETSCAPE2.0", 0);
    GifPlayer player;
    Driver driver(player);
    const auto t0 = GifPlayer::Clock::now();
    QCOMPARE(player.load(native(m_path), t0), Status::Ok);
    QCOMPARE(player.nextDue(), t0 + 20ms);
    QCOMPARE(player.pixels()[0], Colours[1]);

    QVERIFY(!player.advance(t0 + 19ms));
    QCOMPARE(player.framesShown(), 1);

    // Shown 5 ms late, the next frame is still due 30 ms after this one was.
    const GifRect whole { 0, 0, 4, 4 };
    QCOMPARE(driver.step(t0 + 25ms).value_or(GifRect {}), whole);
    QCOMPARE(player.frameIndex(), 1);
    QCOMPARE(player.delayMs(), 30);
    QCOMPARE(player.pixels()[5], Colours[2]);
    QCOMPARE(player.nextDue(), t0 + 50ms);

    QVERIFY(driver.step(t0 + 50ms));
    QCOMPARE(player.nextDue(), t0 + 90ms);
    // The second pass starts from the first frame again.
    QVERIFY(driver.step(t0 + 90ms));
    QCOMPARE(player.frameIndex(), 0);
    QCOMPARE(player.pixels()[15], Colours[1]);
    QCOMPARE(player.nextDue(), t0 + 110ms);

    // More than a whole delay behind: the schedule restarts from now
    // instead of rushing through the frames it missed.
    QVERIFY(driver.step(t0 + 1000ms));
    QCOMPARE(player.nextDue(), t0 + 1030ms);
    QCOMPARE(player.framesShown(), 5);
}

void GifPlayerTest::pauseShiftsTheSchedule()
{
    writeGif(m_path, { 2, 3 }, "NETSCAPE2.0", 0);
    GifPlayer player;
    const auto t0 = GifPlayer::Clock::now();
    QCOMPARE(player.load(native(m_path), t0), Status::Ok);
    player.pause(t0 + 5ms);
    QVERIFY(player.isPaused());
    QVERIFY(!player.advance(t0 + 500ms));
    QCOMPARE(player.framesShown(), 1);
    player.resume(t0 + 500ms);
    QCOMPARE(player.nextDue(), t0 + 515ms);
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
    QCOMPARE(player.load(native(m_path)), Status::Ok);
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
    QVERIFY(!player.advance(player.nextDue() + 10s));
}

void GifPlayerTest::stillImageStopsAtOnce()
{
    writeGif(m_path, { 0 }, "NETSCAPE2.0", 0);
    GifPlayer player;
    Driver driver(player);
    QCOMPARE(player.load(native(m_path)), Status::Ok);
    QVERIFY(!driver.step(player.nextDue()));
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
    const auto t0 = GifPlayer::Clock::now();
    QCOMPARE(player.load(native(m_path), t0), Status::Ok);
    const auto away = driver.step(t0 + 20ms);
    QVERIFY(away);
    QVERIFY(away->isEmpty());
    QCOMPARE(player.frameIndex(), 1);
    QCOMPARE(player.nextDue(), t0 + 50ms);
    const GifRect corner { 0, 0, 1, 1 };
    QCOMPARE(driver.step(t0 + 50ms).value_or(GifRect {}), corner);
    QCOMPARE(player.pixels()[0], Colours[3]);
}

void GifPlayerTest::renamedThenDeletedFileKeepsPlaying()
{
    writeGif(m_path, { 2, 2, 2 }, "NETSCAPE2.0", 0);
    GifPlayer player;
    Driver driver(player);
    QCOMPARE(player.load(native(m_path)), Status::Ok);
    QVERIFY(driver.step(player.nextDue()));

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

    // 20 frames: marks every 5 once a pass is known, every 8 before.
    QTest::newRow("cached, second pass") << true << 0 << 23;
    QTest::newRow("streamed, second pass") << false << 0 << 23;
    QTest::newRow("cached, first pass") << true << 0 << 17;
    QTest::newRow("streamed, first pass") << false << 0 << 17;
    QTest::newRow("played once, over") << true << -1 << 40;
    QTest::newRow("streamed twice, over") << false << 1 << 60;
}

// Back, through the marks, the pass's start and the file read again after the
// end, gives the pixels going forward gave; so does forward again after it.
void GifPlayerTest::stepsBackToTheFramesPlayedForward()
{
    QFETCH(bool, cached);
    QFETCH(int, loops);
    QFETCH(int, played);
    const int frames = 20;
    writeLayeredGif(m_path, frames, loops);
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
    QCOMPARE(player.load(native(m_path)), Status::Ok);
    driver.playToEnd(played);
    const int from = player.frameIndex();
    player.pause();

    // Down to the first frame; past it, to the last when a pass is known.
    for (int index = from - 1; index >= 0; --index) {
        QVERIFY(player.stepBack());
        QVERIFY2(shows(index), qPrintable(QString::number(index)));
    }
    const bool passKnown = played >= frames;
    QCOMPARE(player.stepBack(), passKnown && loops >= 0);
    QVERIFY(shows(passKnown && loops >= 0 ? frames - 1 : 0));
    if (passKnown && loops >= 0) {
        QVERIFY(player.stepBack());
        QVERIFY(shows(frames - 2));
        QVERIFY(player.stepForward());
        QVERIFY(shows(frames - 1));
        // Past the last pass's end there is nothing more.
        QCOMPARE(player.stepForward(), loops == 0);
        QVERIFY(shows(loops == 0 ? 0 : frames - 1));
    }
    // Forward over the rest of the pass, and back again by one.
    for (int index = player.frameIndex() + 1; index < frames; ++index) {
        QVERIFY(player.stepForward());
        QVERIFY2(shows(index), qPrintable(QString::number(index)));
    }
    QVERIFY(player.stepBack());
    QVERIFY(shows(frames - 2));
    // Playing on from a step back shows the next frames on time.
    player.resume();
    QVERIFY(driver.step(player.nextDue()));
    QVERIFY(shows(frames - 1));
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
