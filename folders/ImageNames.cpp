// SPDX-License-Identifier: GPL-3.0-or-later

#include "ImageNames.h"

#include <cstring>

namespace {

template <typename Char> Char asciiLower(Char c)
{
    // Lowers only ASCII letters, so a UTF-16 unit or byte outside A to Z compares exactly as it
    // is.
    return (c >= 'A' && c <= 'Z') ? Char(c + ('a' - 'A')) : c;
}

template <typename Char> bool matchesAny(const Char *name, std::size_t length)
{
    for (const char *pattern : ImagePatterns) {
        const char *tail = pattern + 1; // after the '*'
        const std::size_t tailLength = std::strlen(tail);
        if (length < tailLength)
            continue;
        // Where the tail would begin: "cat.GIF" (7) against ".gif" (4) compares from index 3, and
        // "G" meets "g".
        const Char *end = name + length - tailLength;
        std::size_t i = 0;
        while (i < tailLength && asciiLower(end[i]) == Char(asciiLower(tail[i])))
            ++i;
        if (i == tailLength)
            return true;
    }
    return false;
}

} // namespace

namespace ImageNames {

bool isHidden(QStringView name)
{
    return name.startsWith(u'.');
}

bool isHidden(const char *name)
{
    return name[0] == '.';
}

bool matchesPattern(QStringView name)
{
    return matchesAny(name.utf16(), std::size_t(name.size()));
}

bool matchesPattern(const char *name, std::size_t length)
{
    // As unsigned bytes, a byte above 127 is a value from 128 to 255, never negative.
    return matchesAny(reinterpret_cast<const unsigned char *>(name), length);
}

bool isListed(QStringView name)
{
    // A dot name stays out even when it matches, as ".a.gif" does.
    return !isHidden(name) && matchesPattern(name);
}

} // namespace ImageNames
