/*
 * Hands out zeroed pixel storage: on Linux a block of at least 2 MiB comes from an anonymous
 * mapping aligned to a 2 MiB boundary, and any other block comes from calloc. reset() keeps a
 * block of the same count and only zeroes it; otherwise it releases and allocates anew. release()
 * undoes whichever path was taken, with m_mapped telling which, and the destructor calls it.
 */
#include "PixelBuffer.h"

#include <cstdlib>
#include <cstring>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace vimbrel {

namespace {
    constexpr std::size_t HugePage = std::size_t(2) << 20;
}

PixelBuffer::~PixelBuffer()
{
    release();
}

bool PixelBuffer::reset(std::size_t count)
{
    // A block of the same count is zeroed in place, which costs less than freeing and mapping
    // again.
    if (count == m_size && m_data) {
        clear();
        return true;
    }
    release();
    // A count of 0 leaves the data null and is still a success.
    if (count == 0)
        return true;
#ifdef __linux__
    const std::size_t bytes = count * sizeof(std::uint32_t);
    if (bytes >= HugePage) {
        // Mapped directly, trimmed to a huge-page boundary: fresh pages come
        // zeroed, and freeing gives them back to the system at once.
        const std::size_t rounded = (bytes + HugePage - 1) / HugePage * HugePage;
        void *mapped = mmap(nullptr, rounded + HugePage, PROT_READ | PROT_WRITE,
            MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapped == MAP_FAILED)
            return false;
        const auto start = reinterpret_cast<std::uintptr_t>(mapped);
        const std::uintptr_t aligned = (start + HugePage - 1) / HugePage * HugePage;
        if (aligned > start)
            munmap(mapped, aligned - start);
        const std::size_t tail = start + rounded + HugePage - (aligned + rounded);
        if (tail > 0)
            munmap(reinterpret_cast<void *>(aligned + rounded), tail);
        // Only a request: its result is not checked, and the block works with ordinary pages too.
        madvise(reinterpret_cast<void *>(aligned), rounded, MADV_HUGEPAGE);
        m_data = reinterpret_cast<std::uint32_t *>(aligned);
        m_size = count;
        m_mapped = rounded;
        return true;
    }
#endif
    void *memory = std::calloc(count, sizeof(std::uint32_t));
    if (!memory)
        return false;
    m_data = static_cast<std::uint32_t *>(memory);
    m_size = count;
    return true;
}

void PixelBuffer::clear()
{
    if (m_data)
        std::memset(m_data, 0, m_size * sizeof(std::uint32_t));
}

void PixelBuffer::release()
{
#ifdef __linux__
    if (m_mapped) {
        // The pointer is nulled here so that the free() below gets null for mapped memory.
        munmap(m_data, m_mapped);
        m_mapped = 0;
        m_data = nullptr;
    }
#endif
    std::free(m_data);
    m_data = nullptr;
    m_size = 0;
}

} // namespace vimbrel
