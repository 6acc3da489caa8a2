// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <chrono>
#include <functional>

// The time the schedule runs on and its wake-ups: the steady clock and a
// FrameTimer in the program, a clock moved by hand in tests. Whoever needs
// the time asks the schedule's clock: nothing else reads a clock.
class FrameClock
{
public:
    using TimePoint = std::chrono::steady_clock::time_point;

    virtual ~FrameClock() = default;
    virtual TimePoint now() const = 0;
    // Calls the wake handler once at `due` (at once when it is past), in
    // place of any wake-up asked for before.
    virtual void wakeAt(TimePoint due) = 0;
    virtual void cancel() = 0;

    void setWakeHandler(std::function<void()> handler) { m_handler = std::move(handler); }

protected:
    void wake()
    {
        if (m_handler)
            m_handler();
    }

private:
    std::function<void()> m_handler;
};
