// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QString>
#include <QStringList>
#include <QStringView>

// The program's arguments as bytes that hold every file name the system can
// give, read before any Qt application exists. One source per system.
namespace ProgramArguments {

// On POSIX, argv itself: the file-name bytes. On Windows argv holds only the
// ANSI code page, which cannot name every file, so the wide command line is
// taken instead, split by splitWindowsCommandLine, as UTF-8.
QByteArrayList read(int argc, char *argv[]);

// A Windows command line cut into its arguments by the rules for paths: blanks
// outside quotes separate, quotes group and are dropped, and a backslash is
// always itself. The usual rules read a backslash before a quote as escaping
// it, so a quoted folder ending in its separator ("C:\with space\", as a
// batch file or a shortcut may pass it) would arrive with a stray quote; a
// quote cannot be in a Windows name, so none is ever kept. Portable, so that
// any system can check the rule.
QStringList splitWindowsCommandLine(QStringView line);

// An argument's text, and back: a name that does not come back to the same
// bytes is not one Qt can open.
QString text(const QByteArray &argument);
QByteArray bytes(const QString &text);

} // namespace ProgramArguments
