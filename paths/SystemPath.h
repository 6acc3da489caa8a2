// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <string>
#include <string_view>

// The one form a path takes for the system's wide-character file calls, used
// by every one of them: the folder reader, the file steps, the GIF reader.
// Past the length a plain path may have, only the \\?\ form reaches the file
// (\\?\UNC\ for a network share); below it the plain path stays, read as
// always. No Qt: the GIF reader sits below it.
namespace SystemPath {

// The length from which a plain path is not taken whole: MAX_PATH less the
// room a folder's path keeps for a name in it.
constexpr std::size_t PlainLengthLimit = 260 - 12;

// The rule alone, on a full path (absolute, with backslashes, no "." nor ".."
// left in it): portable, so that every system can check it.
std::u16string longForm(std::u16string_view fullPath);

#ifdef _WIN32
// Any path (relative, with slashes, "..", doubled separators) made full by
// the system as a plain call would read it, then in the long form if it
// needs it.
std::wstring of(std::wstring_view path);
#endif

} // namespace SystemPath
