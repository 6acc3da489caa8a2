// SPDX-License-Identifier: GPL-3.0-or-later

// The preview's schedule on a clock moved by hand, through a presenter that
// paints ahead (the X11 surface's way) and one that shows as it paints (the
// shared store's way): each frame is shown at its due time, never before, and
// after a stall the animation goes on at its beat instead of rushing through
// the frames it missed.
#include "FrameSchedule.h"
#include "FramePresenter.h"
#include "GifPlayer.h"
#include "GifWriter.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRect>
#include <QTemporaryDir>
#include <QtTest>

#include <optional>

using namespace std::chrono_literals;
using vimbrel::testing::GifImage;
using vimbrel::testing::GifWriter;
using vimbrel::testing::Rgb;
using TimePoint = FrameClock::TimePoint;

namespace {

const int Frames = 10;
const auto Delay = 20ms;

// Ten frames of 20 ms, each a colour of its own, forever or the passes given.
bool writeAnimation(const QString &path, int loops = 0, int delay = 2)
{
    std::vector<Rgb> colours;
    for (int i = 0; i < Frames; ++i)
        colours.push_back(Rgb { std::uint8_t(i * 20), 0, 0 });
    colours.resize(16);
    GifWriter writer(8, 8, colours);
    writer.addLoop("NETSCAPE2.0", loops);
    for (int i = 0; i < Frames; ++i) {
        GifImage image;
        image.width = image.height = 8;
        image.indices = GifWriter::fill(8, 8, std::uint8_t(i));
        image.control = true;
        image.delay = delay;
        writer.addImage(image);
    }
    return writer.save(QFile::encodeName(path).toStdString());
}

class HandClock : public FrameClock
{
public:
    TimePoint now() const override { return m_now; }
    void wakeAt(TimePoint due) override { m_wake = due; }
    void cancel() override { m_wake.reset(); }

    void pass(std::chrono::milliseconds span) { m_now += span; }
    bool waking() const { return m_wake.has_value(); }
    // Moves the time on to the wake-up asked for, unless it is past already,
    // and wakes the schedule. A frame still being decoded asks for none until
    // it is ready: waited for, in real time.
    bool fire()
    {
        QElapsedTimer waited;
        waited.start();
        while (!m_wake && waited.elapsed() < 5000)
            QTest::qWait(1);
        if (!m_wake)
            return false;
        m_now = std::max(m_now, *m_wake);
        m_wake.reset();
        wake();
        return true;
    }

private:
    TimePoint m_now = TimePoint(1000s);
    std::optional<TimePoint> m_wake;
};

struct Call
{
    enum Kind { Paint, Present, RepaintAll } kind;
    TimePoint at;
    int frame; // the player's frame at the call
};

class RecordingPresenter : public FramePresenter
{
public:
    RecordingPresenter(bool ahead, const HandClock &clock, const FrameSchedule &schedule)
        : m_ahead(ahead)
        , m_clock(clock)
        , m_schedule(schedule)
    {
    }

    bool paintsAhead() const override { return m_ahead; }
    void paintAhead(const QRect &) override { record(Call::Paint); }
    void present() override { record(Call::Present); }
    void repaintAll() override { record(Call::RepaintAll); }

    QList<Call> calls;

    QList<Call> presentsBetween(TimePoint start, TimePoint end) const
    {
        QList<Call> found;
        for (const Call &call : calls)
            if (call.kind == Call::Present && call.at >= start && call.at <= end)
                found.append(call);
        return found;
    }

private:
    void record(Call::Kind kind)
    {
        calls.append({ kind, m_clock.now(), m_schedule.player().frameIndex() });
    }

    bool m_ahead;
    const HandClock &m_clock;
    const FrameSchedule &m_schedule;
};

} // namespace

class FrameScheduleTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void showsEachFrameAtItsDueTime_data();
    void showsEachFrameAtItsDueTime();
    void stallIsFollowedByTheBeatNotABurst_data();
    void stallIsFollowedByTheBeatNotABurst();
    void pauseHoldsTheFrameOnShow_data();
    void pauseHoldsTheFrameOnShow();
    void speedScalesEveryDelay_data();
    void speedScalesEveryDelay();
    void stepsPauseAndShowAtOnce_data();
    void stepsPauseAndShowAtOnce();
    void endedGifPlaysAgainFromItsStart();

private:
    void start(bool paintsAhead, int loops = 0, int delay = 2);
    const Call &lastPresent() const;
    bool runUntil(TimePoint end);

    QTemporaryDir m_dir;
    HandClock *m_clock = nullptr;
    FrameSchedule *m_schedule = nullptr;
    RecordingPresenter *m_presenter = nullptr;
};

void FrameScheduleTest::init()
{
    auto clock = std::make_unique<HandClock>();
    m_clock = clock.get();
    m_schedule = new FrameSchedule(std::move(clock));
}

void FrameScheduleTest::cleanup()
{
    delete m_schedule;
    delete m_presenter;
    m_schedule = nullptr;
    m_presenter = nullptr;
}

void FrameScheduleTest::start(bool paintsAhead, int loops, int delay)
{
    const QString path = m_dir.filePath(QStringLiteral("beat.gif"));
    QVERIFY(writeAnimation(path, loops, delay));
    m_presenter = new RecordingPresenter(paintsAhead, *m_clock, *m_schedule);
    QCOMPARE(
        m_schedule->load(QFile::encodeName(path).toStdString()), vimbrel::GifDecoder::Status::Ok);
    m_schedule->setShown(true);
    m_schedule->setPresenter(m_presenter);
    // The first frame, decoded aside, is shown once ready: the hand clock
    // has not moved meanwhile.
    QTRY_VERIFY(m_schedule->player().framesShown() > 0);
}

bool FrameScheduleTest::runUntil(TimePoint end)
{
    while (m_clock->now() < end)
        if (!m_clock->fire())
            return false;
    return true;
}

void FrameScheduleTest::showsEachFrameAtItsDueTime_data()
{
    QTest::addColumn<bool>("paintsAhead");
    QTest::newRow("shared store") << false;
    QTest::newRow("surface") << true;
}

void FrameScheduleTest::showsEachFrameAtItsDueTime()
{
    QFETCH(bool, paintsAhead);
    const TimePoint loaded = m_clock->now();
    start(paintsAhead);
    // One wake-up past the end: the frame due at the end may have been
    // waited for.
    QVERIFY(runUntil(loaded + 1s + Delay));

    QCOMPARE(m_presenter->calls.first().kind, Call::RepaintAll);
    QList<Call> presents = m_presenter->presentsBetween(loaded, loaded + 1s);
    QCOMPARE(presents.first().at, loaded);
    QCOMPARE(presents.first().frame, 0);
    presents.removeFirst();
    QCOMPARE(presents.size(), 50);
    int painted = 0;
    while (m_presenter->calls[painted].kind != Call::Present)
        ++painted;
    ++painted;
    for (int k = 0; k < presents.size(); ++k) {
        // Frame k + 1 on show at exactly its due time, in order, looping.
        QCOMPARE(presents[k].at, loaded + (k + 1) * Delay);
        QCOMPARE(presents[k].frame, (k + 1) % Frames);
        // Painted once before it is sent: ahead, as soon as the frame before
        // it was sent, or at its due time.
        while (m_presenter->calls[painted].kind != Call::Paint)
            ++painted;
        const Call &paint = m_presenter->calls[painted++];
        QCOMPARE(paint.frame, presents[k].frame);
        QCOMPARE(paint.at, paintsAhead ? presents[k].at - Delay : presents[k].at);
    }
}

void FrameScheduleTest::stallIsFollowedByTheBeatNotABurst_data()
{
    QTest::addColumn<bool>("paintsAhead");
    QTest::addColumn<int>("stallSeconds");
    QTest::newRow("shared store, 5 s") << false << 5;
    QTest::newRow("surface, 5 s") << true << 5;
    QTest::newRow("surface, 30 s") << true << 30;
}

void FrameScheduleTest::stallIsFollowedByTheBeatNotABurst()
{
    QFETCH(bool, paintsAhead);
    QFETCH(int, stallSeconds);
    start(paintsAhead);
    QVERIFY(runUntil(m_clock->now() + 210ms));

    // The process stopped: the wake-up it asked for comes late.
    m_clock->pass(std::chrono::seconds(stallSeconds));
    const TimePoint continued = m_clock->now();
    QVERIFY(runUntil(continued + 1s + Delay));

    const QList<Call> presents = m_presenter->presentsBetween(continued, continued + 1s);
    // The frame on hold, at most one more at once, then one per delay.
    int atOnce = 0;
    while (atOnce < presents.size() && presents[atOnce].at == continued)
        ++atOnce;
    QVERIFY2(atOnce >= 1 && atOnce <= 2, qPrintable(QString::number(atOnce)));
    for (int k = atOnce; k < presents.size(); ++k)
        QCOMPARE(presents[k].at, presents[k - 1].at + Delay);
    QVERIFY2(presents.size() >= 50 && presents.size() <= 52,
        qPrintable(QString::number(presents.size())));
}

const Call &FrameScheduleTest::lastPresent() const
{
    static const Call none { Call::Present, TimePoint(), -1 };
    for (auto call = m_presenter->calls.crbegin(); call != m_presenter->calls.crend(); ++call)
        if (call->kind == Call::Present)
            return *call;
    return none;
}

void FrameScheduleTest::pauseHoldsTheFrameOnShow_data()
{
    showsEachFrameAtItsDueTime_data();
}

// What the screen shows when the pause comes is what it holds, and playing
// again goes on from it.
void FrameScheduleTest::pauseHoldsTheFrameOnShow()
{
    QFETCH(bool, paintsAhead);
    const TimePoint loaded = m_clock->now();
    start(paintsAhead);
    QVERIFY(runUntil(loaded + 3 * Delay));
    // The frame due may still be being decoded: shown once it is.
    QTRY_COMPARE(lastPresent().frame, 3);
    m_clock->pass(5ms);
    m_schedule->setPaused(true);
    QVERIFY(m_schedule->isPaused());
    QVERIFY(!m_clock->waking());
    const int held = m_schedule->player().frameIndex();
    QCOMPARE(lastPresent().frame, held);
    const int calls = m_presenter->calls.size();

    m_clock->pass(1s);
    m_schedule->wake();
    QCOMPARE(m_presenter->calls.size(), calls);
    QCOMPARE(m_schedule->player().frameIndex(), held);

    const TimePoint resumed = m_clock->now();
    m_schedule->setPaused(false);
    QVERIFY(runUntil(resumed + 2 * Delay));
    const QList<Call> presents = m_presenter->presentsBetween(resumed, resumed + 2 * Delay);
    QVERIFY(!presents.isEmpty());
    QCOMPARE(presents.first().frame, held + 1);
    // Paused 5 ms into a frame on show for 20: 15 ms left; with a frame
    // painted ahead, that frame was shown at the pause and has its own 20 too.
    QCOMPARE(presents.first().at, resumed + Delay - 5ms + (paintsAhead ? Delay : 0ms));
}

void FrameScheduleTest::speedScalesEveryDelay_data()
{
    QTest::addColumn<bool>("paintsAhead");
    QTest::addColumn<double>("speed");
    QTest::addColumn<int>("delay"); // hundredths, in the file
    QTest::addColumn<int>("beat"); // ms, once the speed applies
    QTest::newRow("shared store, x2") << false << 2.0 << 2 << 10;
    QTest::newRow("surface, x4") << true << 4.0 << 2 << 5;
    QTest::newRow("shared store, x1/4") << false << 0.25 << 2 << 80;
    QTest::newRow("surface, x1/2") << true << 0.5 << 2 << 40;
    // Raised to 100 ms as browsers do, then sped up.
    QTest::newRow("no delay, x2") << false << 2.0 << 0 << 50;
    QTest::newRow("one hundredth, x4") << true << 4.0 << 1 << 25;
}

void FrameScheduleTest::speedScalesEveryDelay()
{
    QFETCH(bool, paintsAhead);
    QFETCH(double, speed);
    QFETCH(int, delay);
    QFETCH(int, beat);
    start(paintsAhead, 0, delay);
    QVERIFY(runUntil(m_clock->now() + 2 * Delay));
    const TimePoint changed = m_clock->now();
    m_schedule->setSpeed(speed);
    const auto interval = TimePoint::duration(std::chrono::milliseconds(beat));
    const auto own = std::chrono::duration_cast<TimePoint::duration>(interval * speed);
    QVERIFY(runUntil(changed + 12 * interval));

    const QList<Call> presents = m_presenter->presentsBetween(changed, changed + 12 * interval);
    QVERIFY2(presents.size() >= 10, qPrintable(QString::number(presents.size())));
    for (int k = 1; k < presents.size(); ++k) {
        QCOMPARE(presents[k].at - presents[k - 1].at, interval);
        QCOMPARE(presents[k].frame, (presents[k - 1].frame + 1) % Frames);
    }
    // Back at x1, the beat is the GIF's own again.
    m_schedule->setSpeed(1.0);
    const TimePoint normal = m_clock->now();
    QVERIFY(runUntil(normal + 4 * own));
    const QList<Call> after = m_presenter->presentsBetween(normal, normal + 4 * own);
    QVERIFY(after.size() >= 3);
    QCOMPARE(after.last().at - after[after.size() - 2].at, own);
}

void FrameScheduleTest::stepsPauseAndShowAtOnce_data()
{
    showsEachFrameAtItsDueTime_data();
}

void FrameScheduleTest::stepsPauseAndShowAtOnce()
{
    QFETCH(bool, paintsAhead);
    start(paintsAhead);
    QVERIFY(runUntil(m_clock->now() + 4 * Delay));
    m_clock->pass(3ms);
    const TimePoint at = m_clock->now();

    const int held = m_schedule->player().frameIndex();
    m_schedule->step(1);
    QVERIFY(m_schedule->isPaused());
    QVERIFY(!m_clock->waking());
    // Shown as soon as the decoding thread has it, no wake-up asked for.
    QTRY_COMPARE(m_schedule->player().frameIndex(), held + 1);
    QCOMPARE(lastPresent().frame, held + 1);
    QCOMPARE(lastPresent().at, at);

    m_schedule->step(-1);
    m_schedule->step(-1);
    QTRY_COMPARE(m_schedule->player().frameIndex(), held - 1);
    QCOMPARE(lastPresent().frame, held - 1);
    QCOMPARE(lastPresent().at, at);
    QVERIFY(!m_clock->waking());

    // Playing on, the frame stepped to stays its whole delay from the play.
    m_clock->pass(1s);
    const TimePoint resumed = m_clock->now();
    m_schedule->setPaused(false);
    QVERIFY(runUntil(resumed + 2 * Delay));
    const QList<Call> presents = m_presenter->presentsBetween(resumed, resumed + Delay);
    QCOMPARE(presents.size(), 1);
    QCOMPARE(presents.first().frame, held);
    QCOMPARE(presents.first().at, resumed + Delay);
}

void FrameScheduleTest::endedGifPlaysAgainFromItsStart()
{
    start(false, 1);
    const TimePoint loaded = m_clock->now();
    // Two passes: the last frame is due 19 delays after the first.
    QVERIFY(runUntil(loaded + (2 * Frames - 1) * Delay));
    QTRY_VERIFY(m_schedule->hasEnded());
    QCOMPARE(m_schedule->player().frameIndex(), Frames - 1);

    m_clock->pass(1s);
    const TimePoint again = m_clock->now();
    const qsizetype before = m_presenter->calls.size();
    m_schedule->setPaused(false);
    QVERIFY(!m_schedule->hasEnded());
    QCOMPARE(m_schedule->player().frameIndex(), 0);
    QCOMPARE(m_presenter->calls.value(before).kind, Call::RepaintAll);
    QVERIFY(runUntil(again + 3 * Delay));
    // The first frame once decoded aside, at once on this clock, then the beat.
    const QList<Call> presents = m_presenter->presentsBetween(again, again + 2 * Delay);
    QCOMPARE(presents.size(), 3);
    QCOMPARE(presents[0].at, again);
    QCOMPARE(presents[0].frame, 0);
    QCOMPARE(presents[1].at, again + Delay);
    QCOMPARE(presents[1].frame, 1);
}

QTEST_MAIN(FrameScheduleTest)
#include "FrameScheduleTest.moc"
