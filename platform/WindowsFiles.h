// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "PlatformFiles.h"

#include <QString>

#include <string>

// What Windows said about a file operation, in the user's words, and the
// path form its wide-character calls take.
namespace WindowsFiles {

// The longest name a Windows file system takes for one file.
constexpr qsizetype MaxNameLength = 255;

// The path as the wide-character calls take it (SystemPath::of).
std::wstring systemPath(const QString &path);

PlatformFiles::SystemReason reasonOf(unsigned long error);

// The attributes of what is at `path`, or INVALID_FILE_ATTRIBUTES.
unsigned long attributesOf(const QString &path);

} // namespace WindowsFiles
