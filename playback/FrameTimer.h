// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QObject>

#include <chrono>

class QSocketNotifier;
class QTimer;

// Wakes the event loop at a frame's due time, to the microsecond where the
// system allows it. A millisecond timer rounds the wait up, so frames land up
// to a millisecond late, and by a different amount each time: at 20 ms a frame
// that jitter shows as an uneven beat.
//
// One source per system: FrameTimerLinux.cpp arms a timerfd at the due time
// itself; FrameTimerQt.cpp, elsewhere, a precise QTimer rounded up to the
// millisecond.
class FrameTimer : public QObject
{
    Q_OBJECT

public:
    using Clock = std::chrono::steady_clock;

    explicit FrameTimer(QObject *parent = nullptr);
    ~FrameTimer() override;

    void start(Clock::time_point due);
    void stop();
    bool isActive() const { return m_active; }

signals:
    void timeout();

private:
    void fired();

    int m_fd = -1; // the timerfd, on Linux
    QSocketNotifier *m_notifier = nullptr;
    QTimer *m_fallback = nullptr; // where there is no timerfd
    bool m_active = false;
};
