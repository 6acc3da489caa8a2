// SPDX-License-Identifier: GPL-3.0-or-later

#include "FrameTimer.h"

#include <QTimer>

#include <algorithm>

FrameTimer::FrameTimer(QObject *parent)
    : QObject(parent)
    , m_fallback(new QTimer(this))
{
    m_fallback->setSingleShot(true);
    // Single-shot, so each start() arms one wake-up; the precise type keeps Qt from coarsening the
    // wait.
    m_fallback->setTimerType(Qt::PreciseTimer);
    connect(m_fallback, &QTimer::timeout, this, &FrameTimer::fired);
}

FrameTimer::~FrameTimer() = default;

void FrameTimer::start(Clock::time_point due)
{
    m_active = true;
    // Rounded up: waking a little early would only mean waking twice.
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(due - Clock::now()).count();
    // A due time already past gives a negative wait, which is clamped to zero so the timer fires
    // on the next pass of the event loop.
    m_fallback->start(int(std::max<decltype(wait)>(0, wait)));
}

void FrameTimer::stop()
{
    m_active = false;
    m_fallback->stop();
}

void FrameTimer::fired()
{
    // Cleared before emitting, so a slot that calls start() again leaves the timer active.
    m_active = false;
    emit timeout();
}
