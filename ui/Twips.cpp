// SPDX-License-Identifier: GPL-3.0-or-later

#include "Twips.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace Twips {

// Falls back to 96 DPI, or 15 twips per pixel, when there is no screen or its DPI is not positive,
// so the division never uses zero.
double perPixel(const QWidget *widget)
{
    const QScreen *screen = widget ? widget->screen() : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const double dpi = screen ? screen->logicalDotsPerInchX() : 96.0;
    return PerInch / (dpi > 0 ? dpi : 96.0);
}

} // namespace Twips
