// SPDX-License-Identifier: GPL-3.0-or-later

#include "BusyCursor.h"

#include <QCursor>
#include <QGuiApplication>

int BusyCursor::s_depth = 0;
int BusyCursor::s_delay = BusyCursor::Delay;
bool BusyCursor::s_shown = false;
QElapsedTimer BusyCursor::s_clock;

BusyCursor::BusyCursor(int delay)
{
    if (s_depth++ == 0) {
        s_delay = delay;
        s_clock.start();
    }
}

BusyCursor::~BusyCursor()
{
    if (--s_depth == 0 && s_shown) {
        s_shown = false;
        QGuiApplication::restoreOverrideCursor();
    }
}

void BusyCursor::stillBusy()
{
    if (s_depth == 0 || s_shown || s_clock.elapsed() < s_delay)
        return;
    s_shown = true;
    // The platform puts the cursor on screen at once, without the event loop
    // that this work is holding up.
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}

bool BusyCursor::isShown()
{
    return s_shown;
}
