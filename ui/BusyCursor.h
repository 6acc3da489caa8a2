// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QElapsedTimer>

// The wait cursor for work that holds the window: it shows once the
// outermost piece of work has run for `delay` milliseconds and goes when that
// work ends, so quick work never makes the cursor flicker. The window cannot
// repaint meanwhile, so the work itself says when it is still at it.
class BusyCursor
{
public:
    static constexpr int Delay = 100;

    explicit BusyCursor(int delay = Delay);
    ~BusyCursor();
    BusyCursor(const BusyCursor &) = delete;
    BusyCursor &operator=(const BusyCursor &) = delete;

    // Called from inside long work, as often as is cheap.
    static void stillBusy();
    static bool isShown();

private:
    static int s_depth;
    static int s_delay;
    static bool s_shown;
    static QElapsedTimer s_clock;
};
