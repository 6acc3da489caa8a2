// SPDX-License-Identifier: GPL-3.0-or-later

#include "SystemPath.h"

#include <windows.h>

namespace SystemPath {

std::wstring of(std::wstring_view path)
{
    const std::wstring given(path);
    // Taken as it stands by the system, and by the rule.
    if (given.rfind(L"\\\\?\\", 0) == 0)
        return given;
    // The buffer starts at the given length plus MAX_PATH, enough for most relative paths on the
    // first call.
    std::wstring full(given.size() + MAX_PATH, L'\0');
    for (;;) {
        const DWORD length
            = GetFullPathNameW(given.c_str(), DWORD(full.size()), full.data(), nullptr);
        // Zero means the system refused the path, so it goes on as given.
        if (length == 0)
            return given;
        if (length < full.size()) {
            full.resize(length);
            break;
        }
        // A length at least the buffer's size is the size needed, terminating null included, so
        // the next pass fits it.
        full.resize(length);
    }
    // On Windows wchar_t and char16_t are both 16 bits, so the text passes between the two forms
    // without conversion.
    const std::u16string form = longForm(
        std::u16string_view(reinterpret_cast<const char16_t *>(full.data()), full.size()));
    return std::wstring(reinterpret_cast<const wchar_t *>(form.data()), form.size());
}

} // namespace SystemPath
