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

// Ten frames of 20 ms, each a colour of its own, forever.
bool writeAnimation(const QString &path)
{
    std::vector<Rgb> colours;
    for (int i = 0; i < Frames; ++i)
        colours.push_back(Rgb { std::uint8_t(i * 20), 0, 0 });
    colours.resize(16);
    GifWriter writer(8, 8, colours);
    writer.addLoop("NETSCAPE2.0", 0);
    for (int i = 0; i < Frames; ++i) {
        GifImage image;
        image.width = image.height = 8;
        image.indices = GifWriter::fill(8, 8, std::uint8_t(i));
        image.control = true;
        image.delay = 2;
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

private:
    void start(bool paintsAhead);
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

void FrameScheduleTest::start(bool paintsAhead)
{
    const QString path = m_dir.filePath(QStringLiteral("beat.gif"));
    QVERIFY(writeAnimation(path));
    m_presenter = new RecordingPresenter(paintsAhead, *m_clock, *m_schedule);
    QCOMPARE(
        m_schedule->load(QFile::encodeName(path).toStdString()), vimbrel::GifDecoder::Status::Ok);
    m_schedule->setShown(true);
    m_schedule->setPresenter(m_presenter);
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
    const QList<Call> presents = m_presenter->presentsBetween(loaded, loaded + 1s);
    QCOMPARE(presents.size(), 50);
    int painted = 0;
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

QTEST_MAIN(FrameScheduleTest)
#include "FrameScheduleTest.moc"
