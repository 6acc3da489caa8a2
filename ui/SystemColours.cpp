// SPDX-License-Identifier: GPL-3.0-or-later

#include "SystemColours.h"

#include <QApplication>
#include <QPalette>

namespace SystemColours {

namespace {

    constexpr int NoRole = -1;

    struct Entry
    {
        int number;
        int role; // QPalette::ColorRole, or NoRole
        QRgb classic; // the classic Windows value, shown where no role matches
    };

    // The one mapping. Desktop takes the default blue of Windows 2000 rather than
    // the older teal: the darker shade reads as a shadow on the white frame.
    constexpr Entry Table[] = {
        { ScrollBar, NoRole, 0xC8C8C8 },
        { Desktop, NoRole, 0x3A6EA5 },
        { MenuText, QPalette::WindowText, 0x000000 },
        { TitleBarText, NoRole, 0xFFFFFF },
        { ButtonFace, QPalette::Button, 0xC0C0C0 },
        { ThreeDLight, QPalette::Midlight, 0xE3E3E3 },
        { ToolTipBackground, QPalette::ToolTipBase, 0xFFFFE1 },
    };

} // namespace

QColor colour(int number, const QPalette &palette)
{
    for (const Entry &entry : Table) {
        if (entry.number != number)
            continue;
        if (entry.role == NoRole)
            return QColor::fromRgb(entry.classic);
        return palette.color(QPalette::Active, static_cast<QPalette::ColorRole>(entry.role));
    }
    return QColor();
}

QColor colour(int number)
{
    return colour(number, QApplication::palette());
}

} // namespace SystemColours
