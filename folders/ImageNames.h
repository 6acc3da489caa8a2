// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QStringView>

#include <cstddef>

// The patterns a file's name must match for the file list to show it: "*"
// then the end of the name, in ASCII, matched ignoring case. Adding a kind of
// image to the list is adding its pattern here.
inline constexpr const char *ImagePatterns[] = { "*.gif" };

namespace ImageNames {

// Dot names are hidden, files and folders alike.
bool isHidden(QStringView name);
bool isHidden(const char *name);

bool matchesPattern(QStringView name);
// A name as the file system gives it, in its 8-bit encoding: the patterns
// being ASCII, no decoding is needed to match them.
bool matchesPattern(const char *name, std::size_t length);

// What the file list shows of a folder's regular files.
bool isListed(QStringView name);

} // namespace ImageNames
