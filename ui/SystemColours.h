// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QColor>

class QPalette;

// The window picks its colours by classic Windows system colour numbers.
// Where the platform palette has a matching role it wins, so the window
// follows the desktop's theme; the others keep their classic Windows value.
namespace SystemColours {

enum Number {
    ScrollBar = 0,
    Desktop = 1,
    MenuText = 7,
    TitleBarText = 9,
    ButtonFace = 15,
    ThreeDLight = 22,
    ToolTipBackground = 24,
};

// Throws nothing; an unknown number gives an invalid colour.
QColor colour(int number, const QPalette &palette);
// The same against the application's palette.
QColor colour(int number);

} // namespace SystemColours
