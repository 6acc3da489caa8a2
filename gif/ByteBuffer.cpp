// SPDX-License-Identifier: GPL-3.0-or-later

#include "ByteBuffer.h"

#include <cstdlib>
#include <cstring>
#include <utility>

#ifdef __linux__
#include <sys/mman.h>
#endif

// Under AddressSanitizer every buffer comes from the allocator, whose guard
// zones catch a write past the end; a mapping rounded up to a huge page
// would hide one.
#if defined(__SANITIZE_ADDRESS__)
#define VIMBREL_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VIMBREL_ASAN 1
#endif
#endif
#if defined(__linux__) && !defined(VIMBREL_ASAN)
#define VIMBREL_HUGE_PAGES 1
#else
#define VIMBREL_HUGE_PAGES 0
#endif

namespace vimbrel {

namespace {
#if VIMBREL_HUGE_PAGES
    constexpr std::size_t HugePage = std::size_t(2) << 20;
#endif

    // Zeroed memory of `bytes`; `mapped` tells release() how it was had.
    void *allocate(std::size_t bytes, std::size_t &mapped)
    {
        mapped = 0;
#if VIMBREL_HUGE_PAGES
        if (bytes >= HugePage) {
            // Mapped directly, trimmed to a huge-page boundary: fresh pages
            // come zeroed, and freeing gives them back to the system at once.
            const std::size_t rounded = (bytes + HugePage - 1) / HugePage * HugePage;
            void *region = mmap(nullptr, rounded + HugePage, PROT_READ | PROT_WRITE,
                MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (region == MAP_FAILED)
                return nullptr;
            const auto start = reinterpret_cast<std::uintptr_t>(region);
            const std::uintptr_t aligned = (start + HugePage - 1) / HugePage * HugePage;
            if (aligned > start)
                munmap(region, aligned - start);
            const std::size_t tail = start + rounded + HugePage - (aligned + rounded);
            if (tail > 0)
                munmap(reinterpret_cast<void *>(aligned + rounded), tail);
            madvise(reinterpret_cast<void *>(aligned), rounded, MADV_HUGEPAGE);
            mapped = rounded;
            return reinterpret_cast<void *>(aligned);
        }
#endif
        return std::calloc(bytes, 1);
    }

    void deallocate(void *memory, std::size_t mapped)
    {
#if VIMBREL_HUGE_PAGES
        if (mapped) {
            munmap(memory, mapped);
            return;
        }
#else
        (void)mapped;
#endif
        std::free(memory);
    }
} // namespace

ByteBuffer::~ByteBuffer()
{
    release();
}

bool ByteBuffer::reset(std::size_t size)
{
    release();
    if (size == 0)
        return true;
    m_data = static_cast<std::uint8_t *>(allocate(size, m_mapped));
    if (!m_data)
        return false;
    m_size = size;
    return true;
}

void ByteBuffer::release()
{
    if (m_data)
        deallocate(m_data, m_mapped);
    m_data = nullptr;
    m_size = 0;
    m_mapped = 0;
}

void ByteBuffer::swap(ByteBuffer &other) noexcept
{
    std::swap(m_data, other.m_data);
    std::swap(m_size, other.m_size);
    std::swap(m_mapped, other.m_mapped);
}

bool PixelBuffer::reset(std::size_t count)
{
    if (count == size() && !empty()) {
        clear();
        return true;
    }
    return m_bytes.reset(count * sizeof(std::uint32_t));
}

void PixelBuffer::clear()
{
    if (!empty())
        std::memset(m_bytes.data(), 0, m_bytes.size());
}

void PixelBuffer::release()
{
    m_bytes.release();
}

} // namespace vimbrel
