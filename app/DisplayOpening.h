// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>

// Qt ends the program with abort() and an English text when its platform
// cannot reach the display it was given (a DISPLAY whose server is gone, a
// Wayland socket nobody answers). While one of these lives, Qt's messages are
// held back: a fatal one becomes one French line on the error output and the
// exit code 1; otherwise the held messages go out as they came when it ends.
class DisplayOpening
{
public:
    DisplayOpening();
    ~DisplayOpening();
    DisplayOpening(const DisplayOpening &) = delete;
    DisplayOpening &operator=(const DisplayOpening &) = delete;

    // The French line, naming the display the environment gives, if any.
    static QString refusal();
};
