// SPDX-License-Identifier: GPL-3.0-or-later

#include "ProgramArguments.h"

#include <windows.h>

namespace ProgramArguments {

// argc and argv are ignored. The wide line is read as char16_t because Windows' wchar_t is 16
// bits, and it begins with the program's path.
QByteArrayList read(int, char *[])
{
    QByteArrayList arguments;
    const wchar_t *line = GetCommandLineW();
    const QStringList split
        = splitWindowsCommandLine(QStringView(reinterpret_cast<const char16_t *>(line)));
    for (const QString &argument : split)
        arguments << argument.toUtf8();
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
