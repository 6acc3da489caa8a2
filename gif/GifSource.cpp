// SPDX-License-Identifier: GPL-3.0-or-later

#include "GifSource.h"

#include <algorithm>
#include <cstring>

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace vimbrel {

namespace {
    constexpr std::size_t BufferSize = 64 * 1024;
}

GifSource::~GifSource()
{
    close();
}

void GifSource::openMemory(const unsigned char *data, std::size_t size)
{
    close();
    m_memory = data;
    m_memorySize = size;
    m_memoryPos = 0;
    m_memoryOpen = true;
    m_size = size;
    m_handedOut = 0;
}

void GifSource::close()
{
    closeFile();
    m_memoryOpen = false;
    m_memory = nullptr;
    m_memorySize = 0;
    m_bufferPos = m_bufferEnd = 0;
    m_handedOut = m_size = 0;
    m_buffer.clear();
    m_buffer.shrink_to_fit();
}

bool GifSource::isOpen() const
{
    return m_memoryOpen || fileIsOpen();
}

double GifSource::readFraction() const
{
    return m_size ? double(m_handedOut) / double(m_size) : 0.0;
}

bool GifSource::rewind()
{
    m_bufferPos = m_bufferEnd = 0;
    m_handedOut = 0;
    if (m_memoryOpen) {
        m_memoryPos = 0;
        return true;
    }
    return rewindFile();
}

std::size_t GifSource::read(unsigned char *data, std::size_t size)
{
    if (m_memoryOpen) {
        const std::size_t count = std::min(size, m_memorySize - m_memoryPos);
        if (count > 0)
            std::memcpy(data, m_memory + m_memoryPos, count);
        m_memoryPos += count;
        m_handedOut += count;
        return count;
    }
    std::size_t total = 0;
    while (total < size) {
        if (m_bufferPos == m_bufferEnd) {
            if (size - total >= BufferSize) {
                total += readFile(data + total, size - total);
                break;
            }
            if (m_buffer.size() != BufferSize)
                m_buffer.resize(BufferSize);
            m_bufferPos = 0;
            m_bufferEnd = readFile(m_buffer.data(), BufferSize);
            if (m_bufferEnd == 0)
                break;
        }
        const std::size_t count = std::min(size - total, m_bufferEnd - m_bufferPos);
        std::memcpy(data + total, m_buffer.data() + m_bufferPos, count);
        m_bufferPos += count;
        total += count;
    }
    m_handedOut += total;
    return total;
}

#ifdef _WIN32

bool GifSource::open(const std::string &path)
{
    close();
    const int length = MultiByteToWideChar(CP_UTF8, 0, path.c_str(), -1, nullptr, 0);
    if (length <= 0)
        return false;
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, path.c_str(), -1, wide.data(), length);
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
        m_size = std::size_t(
            (static_cast<unsigned long long>(info.nFileSizeHigh) << 32) | info.nFileSizeLow);
        m_modified[0] = info.ftLastWriteTime.dwHighDateTime;
        m_modified[1] = info.ftLastWriteTime.dwLowDateTime;
    }
    return true;
}

bool GifSource::isSameFile(const std::string &path) const
{
    if (!m_handle)
        return false;
    const int length = MultiByteToWideChar(CP_UTF8, 0, path.c_str(), -1, nullptr, 0);
    if (length <= 0)
        return false;
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, path.c_str(), -1, wide.data(), length);
    WIN32_FILE_ATTRIBUTE_DATA there = {};
    if (!GetFileAttributesExW(wide.c_str(), GetFileExInfoStandard, &there))
        return false;
    const auto size = std::size_t(
        (static_cast<unsigned long long>(there.nFileSizeHigh) << 32) | there.nFileSizeLow);
    return size == m_size && there.ftLastWriteTime.dwHighDateTime == m_modified[0]
        && there.ftLastWriteTime.dwLowDateTime == m_modified[1];
}

void GifSource::closeFile()
{
    if (m_handle) {
        CloseHandle(static_cast<HANDLE>(m_handle));
        m_handle = nullptr;
    }
}

bool GifSource::fileIsOpen() const
{
    return m_handle != nullptr;
}

bool GifSource::rewindFile()
{
    LARGE_INTEGER zero = {};
    return m_handle && SetFilePointerEx(static_cast<HANDLE>(m_handle), zero, nullptr, FILE_BEGIN);
}

std::size_t GifSource::readFile(unsigned char *data, std::size_t size)
{
    std::size_t total = 0;
    while (m_handle && total < size) {
        DWORD got = 0;
        const DWORD wanted = static_cast<DWORD>(size - total);
        if (!ReadFile(static_cast<HANDLE>(m_handle), data + total, wanted, &got, nullptr)
            || got == 0)
            break;
        total += got;
    }
    return total;
}

#else

bool GifSource::open(const std::string &path)
{
    close();
    // Non-blocking, because a FIFO put in place of a listed GIF would
    // otherwise hold the caller in open() until some writer shows up; then
    // only a regular file is kept, so no read can block either.
    do {
        m_fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    } while (m_fd < 0 && errno == EINTR);
    if (m_fd < 0)
        return false;
    struct stat info;
    if (::fstat(m_fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        closeFile();
        return false;
    }
    m_size = info.st_size > 0 ? std::size_t(info.st_size) : 0;
    m_fileId[0] = info.st_dev;
    m_fileId[1] = info.st_ino;
    m_modified[0] = info.st_mtim.tv_sec;
    m_modified[1] = info.st_mtim.tv_nsec;
    return true;
}

bool GifSource::isSameFile(const std::string &path) const
{
    struct stat there;
    if (m_fd < 0 || ::stat(path.c_str(), &there) != 0)
        return false;
    return there.st_dev == m_fileId[0] && there.st_ino == m_fileId[1]
        && std::size_t(there.st_size) == m_size && there.st_mtim.tv_sec == m_modified[0]
        && there.st_mtim.tv_nsec == m_modified[1];
}

void GifSource::closeFile()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

bool GifSource::fileIsOpen() const
{
    return m_fd >= 0;
}

bool GifSource::rewindFile()
{
    return m_fd >= 0 && ::lseek(m_fd, 0, SEEK_SET) == 0;
}

std::size_t GifSource::readFile(unsigned char *data, std::size_t size)
{
    std::size_t total = 0;
    while (m_fd >= 0 && total < size) {
        const ssize_t got = ::read(m_fd, data + total, size - total);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        total += static_cast<std::size_t>(got);
    }
    return total;
}

#endif

} // namespace vimbrel
