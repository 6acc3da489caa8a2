// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QString>

// The program's arguments as bytes that hold every file name the system can
// give, read before any Qt application exists. One source per system.
namespace ProgramArguments {

// On POSIX, argv itself: the file-name bytes. On Windows argv holds only the
// ANSI code page, which cannot name every file, so the wide command line is
// taken instead, as UTF-8.
QByteArrayList read(int argc, char *argv[]);

// An argument's text, and back: a name that does not come back to the same
// bytes is not one Qt can open.
QString text(const QByteArray &argument);
QByteArray bytes(const QString &text);

} // namespace ProgramArguments
