// SPDX-License-Identifier: GPL-3.0-or-later

#include "VisibleName.h"

#include <QList>

#include <algorithm>

namespace {

bool needsEscape(char32_t c)
{
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F))
        return true;
    switch (c) {
    case 0x061C: // Arabic letter mark
    case 0x200E: // left-to-right mark
    case 0x200F: // right-to-left mark
    case 0x2028: // line separator
    case 0x2029: // paragraph separator
        return true;
    default:
        // Embeddings and overrides, then isolates.
        return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
    }
}

} // namespace

QString visibleName(const QString &name)
{
    // Every character escaped lies in the basic plane: most names, painted
    // row by row, go through untouched.
    if (std::none_of(name.cbegin(), name.cend(), [](QChar c) { return needsEscape(c.unicode()); }))
        return name;
    QString shown;
    shown.reserve(name.size());
    for (const uint c : name.toUcs4()) {
        if (needsEscape(c)) {
            shown += QStringLiteral("<U+%1>")
                         .arg(static_cast<uint>(c), 4, 16, QLatin1Char('0'))
                         .toUpper();
        } else {
            const char32_t kept = c;
            shown += QString::fromUcs4(&kept, 1);
        }
    }
    return shown;
}
