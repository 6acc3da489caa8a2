// SPDX-License-Identifier: GPL-3.0-or-later

#include "FrameTimer.h"

#include <QSocketNotifier>
#include <QTimer>

#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

FrameTimer::FrameTimer(QObject *parent)
    : QObject(parent)
{
    m_fd = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    if (m_fd >= 0) {
        m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
        m_notifier->setEnabled(false);
        connect(m_notifier, &QSocketNotifier::activated, this, &FrameTimer::fired);
        return;
    }
    // Out of descriptors: frames to the millisecond are better than none.
    m_fallback = new QTimer(this);
    m_fallback->setSingleShot(true);
    m_fallback->setTimerType(Qt::PreciseTimer);
    connect(m_fallback, &QTimer::timeout, this, &FrameTimer::fired);
}

FrameTimer::~FrameTimer()
{
    if (m_fd >= 0) {
        delete m_notifier;
        ::close(m_fd);
    }
}

void FrameTimer::start(Clock::time_point due)
{
    m_active = true;
    if (!m_notifier) {
        const auto wait = std::chrono::ceil<std::chrono::milliseconds>(due - Clock::now()).count();
        m_fallback->start(int(std::max<decltype(wait)>(0, wait)));
        return;
    }
    // steady_clock is CLOCK_MONOTONIC on Linux, so its time points can be
    // handed to the kernel as they are.
    using namespace std::chrono;
    const auto since = due.time_since_epoch();
    const auto seconds = duration_cast<std::chrono::seconds>(since);
    itimerspec when {};
    when.it_value.tv_sec = seconds.count();
    when.it_value.tv_nsec = long(duration_cast<nanoseconds>(since - seconds).count());
    // Zero would disarm the timer: a time long past fires at once instead.
    if (when.it_value.tv_sec <= 0 && when.it_value.tv_nsec <= 0)
        when.it_value.tv_nsec = 1;
    timerfd_settime(m_fd, TFD_TIMER_ABSTIME, &when, nullptr);
    m_notifier->setEnabled(true);
}

void FrameTimer::stop()
{
    m_active = false;
    if (!m_notifier) {
        m_fallback->stop();
        return;
    }
    const itimerspec never {};
    timerfd_settime(m_fd, 0, &never, nullptr);
    m_notifier->setEnabled(false);
    std::uint64_t expirations = 0;
    // A expiry already pending would otherwise fire on the next start.
    while (::read(m_fd, &expirations, sizeof expirations) < 0 && errno == EINTR) { }
}

void FrameTimer::fired()
{
    if (m_notifier) {
        std::uint64_t expirations = 0;
        if (::read(m_fd, &expirations, sizeof expirations) != sizeof expirations)
            return; // disarmed or re-armed since it woke the loop
        m_notifier->setEnabled(false);
    }
    m_active = false;
    emit timeout();
}
