// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>

// Where the command line's answers go: the terminal or console the program
// was started from, or the file or pipe its output was sent to; nowhere when
// there is none. One source per system.
namespace Terminal {

enum class Stream {
    Output,
    Errors,
};

void write(Stream stream, const QString &text);

} // namespace Terminal
