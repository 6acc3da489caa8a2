// SPDX-License-Identifier: GPL-3.0-or-later

#include "GifSource.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// The file through a POSIX descriptor.
namespace vimbrel {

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

bool GifSource::seekFile(std::size_t offset)
{
    return m_fd >= 0 && ::lseek(m_fd, off_t(offset), SEEK_SET) == off_t(offset);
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

} // namespace vimbrel
