// SPDX-License-Identifier: GPL-3.0-or-later

#include "GifSource.h"

#include "SystemPath.h"

#include <string>

#include <windows.h>

// The file read whole, or through a Windows handle shared for writing and
// deleting, so that the user stays free to rename or delete the GIF on show.
namespace vimbrel {

namespace {
    std::wstring wideText(const std::string &path)
    {
        // The first call only measures; MB_ERR_INVALID_CHARS makes bytes that are not UTF-8 fail,
        // and the failure returns an empty string.
        const int length = MultiByteToWideChar(
            CP_UTF8, MB_ERR_INVALID_CHARS, path.c_str(), int(path.size()), nullptr, 0);
        if (length <= 0)
            return std::wstring();
        std::wstring wide(static_cast<std::size_t>(length), L'\0');
        MultiByteToWideChar(
            CP_UTF8, MB_ERR_INVALID_CHARS, path.c_str(), int(path.size()), wide.data(), length);
        return wide;
    }

    // The UTF-8 path in the system's form (SystemPath::of); empty when it is
    // not UTF-8.
    std::wstring widePath(const std::string &path)
    {
        const std::wstring wide = wideText(path);
        return wide.empty() ? wide : SystemPath::of(wide);
    }
} // namespace

bool GifSource::open(const std::string &path)
{
    close();
    const std::wstring wide = widePath(path);
    // An empty path, or one that is not UTF-8, cannot name a file here.
    if (wide.empty())
        return false;
    // The share flags let other programs read, write, rename or delete the file while this handle
    // is open.
    HANDLE handle = CreateFileW(wide.c_str(), GENERIC_READ,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
        FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    // A pipe or a device behind a listed name would stall playback on its
    // first read; only files on a disk are read.
    if (GetFileType(handle) != FILE_TYPE_DISK) {
        CloseHandle(handle);
        return false;
    }
    m_handle = handle;
    BY_HANDLE_FILE_INFORMATION info = {};
    if (GetFileInformationByHandle(handle, &info)) {
        // The size comes in two 32-bit halves, joined here.
        m_size = std::size_t(
            (static_cast<unsigned long long>(info.nFileSizeHigh) << 32) | info.nFileSizeLow);
        m_modified[0] = info.ftLastWriteTime.dwHighDateTime;
        m_modified[1] = info.ftLastWriteTime.dwLowDateTime;
    }
    // A file up to the limit is copied into m_whole and its handle closed at once; read() then
    // takes its memory path, and seek() never reaches seekFile().
    if (m_size <= WholeFileLimit) {
        m_whole.resize(m_size);
        // Shrunk to the bytes actually read, in case the file got shorter after its size was
        // taken.
        m_whole.resize(readFile(m_whole.data(), m_size));
        CloseHandle(handle);
        m_handle = nullptr;
        m_readWhole = true;
        m_memory = m_whole.data();
        m_memorySize = m_whole.size();
        m_memoryPos = 0;
        m_memoryOpen = true;
    }
    return true;
}

bool GifSource::isSameFile(const std::string &path) const
{
    // Works for both kinds of open file, the whole copy and the handle.
    if (!m_handle && !m_readWhole)
        return false;
    const std::wstring wide = widePath(path);
    if (wide.empty())
        return false;
    WIN32_FILE_ATTRIBUTE_DATA there = {};
    if (!GetFileAttributesExW(wide.c_str(), GetFileExInfoStandard, &there))
        return false;
    const auto size = std::size_t(
        (static_cast<unsigned long long>(there.nFileSizeHigh) << 32) | there.nFileSizeLow);
    // Only size and last write time are compared, against the values taken in open().
    return size == m_size && there.ftLastWriteTime.dwHighDateTime == m_modified[0]
        && there.ftLastWriteTime.dwLowDateTime == m_modified[1];
}

void GifSource::closeFile()
{
    if (m_handle) {
        CloseHandle(static_cast<HANDLE>(m_handle));
        m_handle = nullptr;
    }
    // The whole copy goes here; close() then clears the memory pointer that pointed into it.
    m_whole.clear();
    m_whole.shrink_to_fit();
    m_readWhole = false;
}

bool GifSource::fileIsOpen() const
{
    return m_handle != nullptr;
}

bool GifSource::seekFile(std::size_t offset)
{
    LARGE_INTEGER at = {};
    at.QuadPart = static_cast<LONGLONG>(offset);
    // Reached only for files read through the handle.
    return m_handle && SetFilePointerEx(static_cast<HANDLE>(m_handle), at, nullptr, FILE_BEGIN);
}

std::size_t GifSource::readFile(unsigned char *data, std::size_t size)
{
    std::size_t total = 0;
    while (m_handle && total < size) {
        DWORD got = 0;
        const DWORD wanted = static_cast<DWORD>(size - total);
        // ReadFile may return fewer bytes than asked, so it is called again; 0 bytes means the end
        // of the file.
        if (!ReadFile(static_cast<HANDLE>(m_handle), data + total, wanted, &got, nullptr)
            || got == 0)
            break;
        total += got;
    }
    return total;
}

} // namespace vimbrel
