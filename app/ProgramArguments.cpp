// SPDX-License-Identifier: GPL-3.0-or-later

#include "ProgramArguments.h"

namespace ProgramArguments {

QStringList splitWindowsCommandLine(QStringView line)
{
    QStringList arguments;
    QString argument;
    bool started = false;
    bool quoted = false;
    for (const QChar c : line) {
        // A quote also starts an argument, so `a "" b` gives three arguments, the middle one
        // empty.
        if (c == u'"') {
            quoted = !quoted;
            started = true;
        } else if (!quoted && (c == u' ' || c == u'\t')) {
            // Runs of blanks add nothing, because started is false again after the first blank.
            if (started)
                arguments << argument;
            argument.clear();
            started = false;
        } else {
            argument += c;
            started = true;
        }
    }
    // An unclosed quote keeps the rest of the line, blanks included.
    if (started)
        arguments << argument;
    return arguments;
}

} // namespace ProgramArguments
