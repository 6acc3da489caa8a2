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
    if (count == m_size && m_data) {
        clear();
        return true;
    }
    release();
    if (count == 0)
        return true;
    const std::size_t bytes = count * sizeof(std::uint32_t);
    void *memory = nullptr;
#ifdef __linux__
    if (bytes >= HugePage) {
        const std::size_t rounded = (bytes + HugePage - 1) / HugePage * HugePage;
        if (posix_memalign(&memory, HugePage, rounded) != 0)
            return false;
        madvise(memory, rounded, MADV_HUGEPAGE);
        std::memset(memory, 0, bytes);
    }
#endif
    if (!memory)
        memory = std::calloc(count, sizeof(std::uint32_t));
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
    std::free(m_data);
    m_data = nullptr;
    m_size = 0;
}

} // namespace vimbrel
