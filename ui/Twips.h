// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QtGlobal>

class QWidget;

// Window geometry is kept in twips (1/1440 inch); pixels come from the
// screen's logical DPI (15 twips per pixel at 96 DPI). The one conversion.
namespace Twips {

constexpr double PerInch = 1440.0;

// Twips per logical pixel for the screen the widget is on (or the primary
// screen when it has none yet).
double perPixel(const QWidget *widget = nullptr);

inline double fromPixels(double pixels, const QWidget *widget = nullptr)
{
    return pixels * perPixel(widget);
}

// Nearest logical pixel.
inline int toPixels(double twips, const QWidget *widget = nullptr)
{
    return qRound(twips / perPixel(widget));
}

} // namespace Twips
