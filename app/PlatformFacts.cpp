// SPDX-License-Identifier: GPL-3.0-or-later

#include "PlatformFacts.h"

PlatformFacts PlatformFacts::forUnix()
{
    return { QStringLiteral("/"), QStringLiteral("xdg-open"), QStringLiteral("/"),
        QStringLiteral("/") };
}

PlatformFacts PlatformFacts::forWindows()
{
    return { QStringLiteral("\\"), QStringLiteral("explorer.exe"), QStringLiteral("c:\\"),
        QStringLiteral("/\\:*?\"<>|") };
}

PlatformFacts PlatformFacts::current()
{
#ifdef Q_OS_WIN
    return forWindows();
#else
    return forUnix();
#endif
}
