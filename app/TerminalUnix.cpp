// SPDX-License-Identifier: GPL-3.0-or-later

#include "Terminal.h"

#include <cstdio>

namespace Terminal {

// In the locale's encoding, as the terminal and the programs reading a pipe
// expect it.
void write(Stream stream, const QString &text)
{
    std::FILE *file = stream == Stream::Errors ? stderr : stdout;
    std::fputs(text.toLocal8Bit().constData(), file);
    std::fflush(file);
}

} // namespace Terminal
