// SPDX-License-Identifier: GPL-3.0-or-later

#include "ProgramArguments.h"

#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

namespace ProgramArguments {

QByteArrayList read(int argc, char *argv[])
{
    int count = 0;
    LPWSTR *wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!wide) {
        // Without the wide line, argv is better than nothing.
        QByteArrayList arguments;
        for (int i = 0; i < argc; ++i)
            arguments << QString::fromLocal8Bit(argv[i]).toUtf8();
        return arguments;
    }
    QByteArrayList arguments;
    for (int i = 0; i < count; ++i)
        arguments << QString::fromWCharArray(wide[i]).toUtf8();
    LocalFree(wide);
    return arguments;
}

QString text(const QByteArray &argument)
{
    return QString::fromUtf8(argument);
}

QByteArray bytes(const QString &text)
{
    return text.toUtf8();
}

} // namespace ProgramArguments
