// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>

// The texts the status line is made of, in the user's locale (QLocale's
// default).
namespace TextFormat {

QString upperCase(const QString &text);
// Pattern formatting with '#' digit places and ',' for the locale's
// thousands grouping; other characters are copied in place.
QString formatNumber(qint64 number, const QString &pattern);
// Shortest decimal form, the user's decimal separator, no grouping.
QString numberText(double number);
// What the preview tells while paused or off x1: "12/50 · 40 ms · ×½", after
// "Pause · " when paused; a count of 0, not known yet, reads "12/…". Speeds
// are powers of two from ×¼ to ×4.
QString frameInfo(int number, int count, int delayMs, double speed, bool paused);

} // namespace TextFormat
