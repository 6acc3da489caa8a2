// SPDX-License-Identifier: GPL-3.0-or-later

#include "WindowsFiles.h"

#include "SystemPath.h"

#include <windows.h>

using PlatformFiles::reasonFor;
using PlatformFiles::Refusal;

namespace WindowsFiles {

// The wide-character calls here take the path as SystemPath::of gives it, converted from the
// QString as a std::wstring first.
std::wstring systemPath(const QString &path)
{
    return SystemPath::of(path.toStdWString());
}

// Several codes share one refusal: ERROR_PATH_NOT_FOUND and the two network-path codes all read as
// PathNotFound, and ERROR_DIRECTORY reads as a bad name.
PlatformFiles::SystemReason reasonOf(unsigned long error)
{
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
        return reasonFor(Refusal::FileNotFound);
    case ERROR_PATH_NOT_FOUND:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
        return reasonFor(Refusal::PathNotFound);
    case ERROR_ACCESS_DENIED:
    case ERROR_PRIVILEGE_NOT_HELD:
        return reasonFor(Refusal::Denied);
    case ERROR_WRITE_PROTECT:
        return reasonFor(Refusal::ReadOnlyDisk);
    case ERROR_ALREADY_EXISTS:
    case ERROR_FILE_EXISTS:
        return reasonFor(Refusal::NameTaken);
    case ERROR_FILENAME_EXCED_RANGE:
        return reasonFor(Refusal::NameTooLong);
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_DIRECTORY:
        return reasonFor(Refusal::BadName);
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_USER_MAPPED_FILE:
        return reasonFor(Refusal::InUse);
    case ERROR_NOT_SAME_DEVICE:
        return reasonFor(Refusal::OtherDisk);
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return reasonFor(Refusal::DiskFull);
    case ERROR_NOT_READY:
    case ERROR_DEV_NOT_EXIST:
    case ERROR_UNRECOGNIZED_VOLUME:
        return reasonFor(Refusal::DeviceUnavailable);
    default:
        // A code not listed keeps its number, widened to qint64, so the user still sees something
        // to look up.
        return PlatformFiles::unknownReason(qint64(error));
    }
}

unsigned long attributesOf(const QString &path)
{
    // INVALID_FILE_ATTRIBUTES has every bit set, so a caller rules it out before testing any
    // attribute bit.
    return GetFileAttributesW(systemPath(path).c_str());
}

} // namespace WindowsFiles
