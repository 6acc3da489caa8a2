// SPDX-License-Identifier: GPL-3.0-or-later

#include "ProgramArguments.h"

#include <QFile>

namespace ProgramArguments {

QByteArrayList read(int argc, char *argv[])
{
    QByteArrayList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QByteArray(argv[i]);
    return arguments;
}

QString text(const QByteArray &argument)
{
    // This is QFile's file-name encoding. CommandLine refuses a path that does not come back to
    // the same bytes through bytes().
    return QFile::decodeName(argument);
}

QByteArray bytes(const QString &text)
{
    return QFile::encodeName(text);
}

} // namespace ProgramArguments
