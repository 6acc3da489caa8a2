// SPDX-License-Identifier: GPL-3.0-or-later

// The frame timer against the clock: never early, once per start, silent
// once stopped, and usable again after it fired or was stopped.
#include "FrameTimer.h"

#include <QSignalSpy>
#include <QTest>

#include <thread>

using namespace std::chrono_literals;
using Clock = FrameTimer::Clock;

class FrameTimerTest : public QObject
{
    Q_OBJECT

private slots:
    void firesOnceAndNeverBeforeItsTime_data();
    void firesOnceAndNeverBeforeItsTime();
    void stoppedTimerStaysSilent();
    void restartMovesTheDueTime();
};

void FrameTimerTest::firesOnceAndNeverBeforeItsTime_data()
{
    QTest::addColumn<int>("offsetMs");
    QTest::newRow("ahead") << 30;
    QTest::newRow("under a millisecond ahead") << 0;
    QTest::newRow("already past") << -50;
}

void FrameTimerTest::firesOnceAndNeverBeforeItsTime()
{
    QFETCH(int, offsetMs);
    FrameTimer timer;
    QSignalSpy fired(&timer, &FrameTimer::timeout);
    // Half a millisecond more, so that the "under a millisecond" row is one a
    // timer rounding to milliseconds would get wrong.
    const Clock::time_point due = Clock::now() + std::chrono::milliseconds(offsetMs) + 500us;
    Clock::time_point seen;
    connect(&timer, &FrameTimer::timeout, this, [&] { seen = Clock::now(); });
    timer.start(due);
    QVERIFY(timer.isActive());
    QVERIFY(fired.wait(1000));
    QVERIFY2(seen >= due, "fired before its due time");
    QVERIFY(!timer.isActive());
    // One start, one timeout.
    QTest::qWait(60);
    QCOMPARE(fired.count(), 1);
}

void FrameTimerTest::stoppedTimerStaysSilent()
{
    FrameTimer timer;
    QSignalSpy fired(&timer, &FrameTimer::timeout);
    timer.start(Clock::now() + 20ms);
    timer.stop();
    QVERIFY(!timer.isActive());
    QTest::qWait(80);
    QCOMPARE(fired.count(), 0);

    // Expired while stopped but not yet seen by the loop: still silent.
    timer.start(Clock::now());
    std::this_thread::sleep_for(5ms);
    timer.stop();
    QTest::qWait(30);
    QCOMPARE(fired.count(), 0);

    timer.start(Clock::now() + 10ms);
    QVERIFY(fired.wait(1000));
    QCOMPARE(fired.count(), 1);
}

void FrameTimerTest::restartMovesTheDueTime()
{
    FrameTimer timer;
    QSignalSpy fired(&timer, &FrameTimer::timeout);
    timer.start(Clock::now() + 10ms);
    const Clock::time_point later = Clock::now() + 120ms;
    timer.start(later);
    Clock::time_point seen;
    connect(&timer, &FrameTimer::timeout, this, [&] { seen = Clock::now(); });
    QVERIFY(fired.wait(1000));
    QVERIFY(seen >= later);
    QTest::qWait(30);
    QCOMPARE(fired.count(), 1);
}

QTEST_MAIN(FrameTimerTest)
#include "FrameTimerTest.moc"
