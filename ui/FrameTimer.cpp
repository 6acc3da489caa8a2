// SPDX-License-Identifier: GPL-3.0-or-later

#include "FrameTimer.h"

#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>

#ifdef Q_OS_LINUX
#include <sys/syscall.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#endif

namespace {

#ifdef Q_OS_LINUX
// The kernel's own layout of sched_attr; glibc 2.36 has no declaration.
struct SchedAttr
{
    std::uint32_t size;
    std::uint32_t policy;
    std::uint64_t flags;
    std::int32_t nice;
    std::uint32_t priority;
    std::uint64_t runtime;
    std::uint64_t deadline;
    std::uint64_t period;
    std::uint32_t utilMin;
    std::uint32_t utilMax;
};

// On a busy machine a thread that wakes for a frame may wait out another
// program's whole time slice (a few ms) before it runs. Asking for a short
// slice lets the scheduler run it at once instead; it gives no more CPU over
// time. Threads started later from this one (the decoding threads) inherit
// it. Kernels without custom slices accept the request and ignore it.
void askForShortSlices()
{
    constexpr std::uint64_t SliceNs = 500'000;
    thread_local bool asked = false;
    if (asked)
        return;
    asked = true;
    SchedAttr attr;
    std::memset(&attr, 0, sizeof attr);
    if (syscall(SYS_sched_getattr, 0, &attr, sizeof attr, 0) != 0)
        return;
    // Only for the ordinary policy, and never longer than what is already set.
    if (attr.policy != 0 /* SCHED_OTHER */ || (attr.runtime != 0 && attr.runtime <= SliceNs))
        return;
    attr.size = sizeof attr;
    attr.flags = 0;
    attr.runtime = SliceNs;
    syscall(SYS_sched_setattr, 0, &attr, 0);
}
#endif

} // namespace

FrameTimer::FrameTimer(QObject *parent)
    : QObject(parent)
{
#ifdef Q_OS_LINUX
    askForShortSlices();
    m_fd = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    if (m_fd >= 0) {
        m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
        m_notifier->setEnabled(false);
        connect(m_notifier, &QSocketNotifier::activated, this, &FrameTimer::fired);
        return;
    }
#endif
    m_fallback = new QTimer(this);
    m_fallback->setSingleShot(true);
    m_fallback->setTimerType(Qt::PreciseTimer);
    connect(m_fallback, &QTimer::timeout, this, &FrameTimer::fired);
}

FrameTimer::~FrameTimer()
{
#ifdef Q_OS_LINUX
    if (m_fd >= 0) {
        delete m_notifier;
        ::close(m_fd);
    }
#endif
}

void FrameTimer::start(Clock::time_point due)
{
    m_active = true;
#ifdef Q_OS_LINUX
    // steady_clock is CLOCK_MONOTONIC on Linux, so its time points can be
    // handed to the kernel as they are.
    if (m_fd >= 0) {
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
        return;
    }
#endif
    // Rounded up: waking a little early would only mean waking twice.
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(due - Clock::now()).count();
    m_fallback->start(int(std::max<decltype(wait)>(0, wait)));
}

void FrameTimer::stop()
{
    m_active = false;
#ifdef Q_OS_LINUX
    if (m_fd >= 0) {
        const itimerspec never {};
        timerfd_settime(m_fd, 0, &never, nullptr);
        m_notifier->setEnabled(false);
        std::uint64_t expirations = 0;
        // A expiry already pending would otherwise fire on the next start.
        while (::read(m_fd, &expirations, sizeof expirations) < 0 && errno == EINTR) { }
        return;
    }
#endif
    m_fallback->stop();
}

bool FrameTimer::isActive() const
{
    return m_active;
}

void FrameTimer::fired()
{
#ifdef Q_OS_LINUX
    if (m_fd >= 0) {
        std::uint64_t expirations = 0;
        if (::read(m_fd, &expirations, sizeof expirations) != sizeof expirations)
            return; // disarmed or re-armed since it woke the loop
        m_notifier->setEnabled(false);
    }
#endif
    m_active = false;
    emit timeout();
}
