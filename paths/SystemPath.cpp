// SPDX-License-Identifier: GPL-3.0-or-later

#include "SystemPath.h"

namespace SystemPath {

namespace {
    bool startsWith(std::u16string_view text, std::u16string_view start)
    {
        return text.substr(0, start.size()) == start;
    }
} // namespace

std::u16string longForm(std::u16string_view fullPath)
{
    const std::u16string path(fullPath);
    // Already one of the system's own forms: long, or a device.
    if (startsWith(path, u"\\\\?\\") || startsWith(path, u"\\\\.\\"))
        return path;
    if (path.size() < PlainLengthLimit)
        return path;
    if (startsWith(path, u"\\\\"))
        return u"\\\\?\\UNC\\" + path.substr(2);
    const bool drive = path.size() >= 3 && path[1] == u':' && path[2] == u'\\';
    return drive ? u"\\\\?\\" + path : path;
}

} // namespace SystemPath
