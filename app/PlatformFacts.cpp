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
        QStringLiteral("NUL") };
    for (int i = 1; i <= 9; ++i)
        devices << QStringLiteral("COM%1").arg(i) << QStringLiteral("LPT%1").arg(i);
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
