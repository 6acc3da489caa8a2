// SPDX-License-Identifier: GPL-3.0-or-later

#include "PlatformFacts.h"

PlatformFacts PlatformFacts::forUnix()
{
    return { QStringLiteral("/"), QStringLiteral("xdg-open"), QStringLiteral("/"),
        QStringLiteral("/"), {}, false };
}

PlatformFacts PlatformFacts::forWindows()
{
    QStringList devices = { QStringLiteral("CON"), QStringLiteral("PRN"), QStringLiteral("AUX"),
        QStringLiteral("NUL"), QStringLiteral("CONIN$"), QStringLiteral("CONOUT$") };
    // The ports' numbers: the digits, and the superscripts Windows also
    // reads as digits there (U+00B9, U+00B2, U+00B3).
    const QString digits = QStringLiteral("0123456789") + QChar(0xB9) + QChar(0xB2) + QChar(0xB3);
    for (const QChar digit : digits)
        devices << QStringLiteral("COM") + digit << QStringLiteral("LPT") + digit;
    return { QStringLiteral("\\"), QStringLiteral("explorer.exe"), QStringLiteral("c:\\"),
        QStringLiteral("/\\:*?\"<>|"), devices, true };
}

PlatformFacts PlatformFacts::current()
{
#ifdef Q_OS_WIN
    return forWindows();
#else
    return forUnix();
#endif
}
