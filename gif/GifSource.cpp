// SPDX-License-Identifier: GPL-3.0-or-later

#include "GifSource.h"

#include <algorithm>
#include <cstring>

namespace vimbrel {

namespace {
    // A request this large or larger, made when the buffer is empty, skips the buffer.
    constexpr std::size_t BufferSize = 64 * 1024;
}

GifSource::~GifSource()
{
    close();
}

void GifSource::openMemory(const unsigned char *data, std::size_t size)
{
    close();
    // The memory is not copied; m_size is set as well, so readFraction() works as for a file.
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
    // Frees the 64 KiB as well, so a closed source holds no buffer.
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

bool GifSource::seek(std::size_t offset)
{
    // Buffered bytes belong to the old position and are dropped; m_handedOut is set to the offset
    // so that readFraction() still counts from the start.
    m_bufferPos = m_bufferEnd = 0;
    m_handedOut = offset;
    if (m_memoryOpen) {
        // A seek past the end stops at the end and reports false.
        m_memoryPos = std::min(offset, m_memorySize);
        return m_memoryPos == offset;
    }
    return seekFile(offset);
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
            // Read straight into the caller's memory, sparing a copy; readFile() loops until it is
            // filled or reaches the end, so nothing is left to do.
            if (size - total >= BufferSize) {
                total += readFile(data + total, size - total);
                break;
            }
            if (m_buffer.size() != BufferSize)
                m_buffer.resize(BufferSize);
            m_bufferPos = 0;
            m_bufferEnd = readFile(m_buffer.data(), BufferSize);
            // A refill of 0 bytes means the end or an error, and the total returned falls short.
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

} // namespace vimbrel
