#pragma once

#include <cstddef>
#include <cstdint>

namespace vimbrel {

// A block of pixels, zeroed. Canvases of large GIFs take tens of megabytes;
// on Linux they are backed by huge pages where the system allows it on
// request, which spares thousands of page faults each time a file is opened.
class PixelBuffer
{
public:
    PixelBuffer() = default;
    ~PixelBuffer();
    PixelBuffer(const PixelBuffer &) = delete;
    PixelBuffer &operator=(const PixelBuffer &) = delete;

    // Holds `count` transparent pixels afterwards; false when out of memory.
    bool reset(std::size_t count);
    void clear();
    void release();

    std::uint32_t *data() { return m_data; }
    const std::uint32_t *data() const { return m_data; }
    std::size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }

private:
    std::uint32_t *m_data = nullptr;
    std::size_t m_size = 0;
    std::size_t m_mapped = 0; // bytes mapped, when not from the heap
};

// Bytes, zeroed, from the same source as PixelBuffer: the decoder's indices
// and the loop cache's blocks are as large as a canvas and as fresh on each
// file, and each of their pages costs a fault too.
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

    std::uint8_t *data() { return m_data; }
    const std::uint8_t *data() const { return m_data; }
    std::size_t size() const { return m_size; }

private:
    std::uint8_t *m_data = nullptr;
    std::size_t m_size = 0;
    std::size_t m_mapped = 0;
};

} // namespace vimbrel
