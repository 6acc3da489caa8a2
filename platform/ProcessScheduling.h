// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// How the system schedules this process: asked for once, where the
// application is prepared, before the threads it starts later (decoding,
// preparing) inherit it. One source per system: ProcessSchedulingLinux.cpp,
// and ProcessSchedulingOther.cpp where there is nothing to ask for.
namespace ProcessScheduling {

// On a busy machine a thread that wakes for a frame may wait out another
// program's whole time slice (a few ms) before it runs. Asking for a short
// slice lets the scheduler run it at once instead; it gives no more CPU over
// time. Only the calling thread and the threads it starts later get it.
void askForShortSlices();

} // namespace ProcessScheduling
