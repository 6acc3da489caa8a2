// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstddef>
#include <cstdint>

namespace vimbrel {

// Bytes, zeroed. Canvases, the decoder's indices and the loop cache's blocks
// of large GIFs take megabytes, fresh on each file; on Linux they are backed
// by huge pages where the system allows it on request, which spares a page
// fault per 4 KiB each time a file is opened.
class ByteBuffer
{
public:
    ByteBuffer() = default;
    ~ByteBuffer();
    ByteBuffer(const ByteBuffer &) = delete;
    ByteBuffer &operator=(const ByteBuffer &) = delete;

    // Holds `size` zero bytes afterwards, what it held before is gone;
    // false when out of memory.
    bool reset(std::size_t size);
    void release();
    void swap(ByteBuffer &other) noexcept;

    std::uint8_t *data() { return m_data; }
    const std::uint8_t *data() const { return m_data; }
    std::size_t size() const { return m_size; }

private:
    std::uint8_t *m_data = nullptr;
    std::size_t m_size = 0;
    std::size_t m_mapped = 0;
};

// A block of pixels, zeroed, held in a ByteBuffer.
class PixelBuffer
{
public:
    PixelBuffer() = default;
    PixelBuffer(const PixelBuffer &) = delete;
    PixelBuffer &operator=(const PixelBuffer &) = delete;

    // Holds `count` transparent pixels afterwards; false when out of memory.
    bool reset(std::size_t count);
    void clear();
    void release();
    void swap(PixelBuffer &other) noexcept { m_bytes.swap(other.m_bytes); }

    std::uint32_t *data() { return reinterpret_cast<std::uint32_t *>(m_bytes.data()); }
    const std::uint32_t *data() const
    {
        return reinterpret_cast<const std::uint32_t *>(m_bytes.data());
    }
    std::size_t size() const { return m_bytes.size() / sizeof(std::uint32_t); }
    bool empty() const { return m_bytes.size() == 0; }

private:
    ByteBuffer m_bytes;
};

} // namespace vimbrel
