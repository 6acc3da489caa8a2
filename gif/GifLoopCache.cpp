// SPDX-License-Identifier: GPL-3.0-or-later

#include "GifLoopCache.h"

#include <algorithm>
#include <cstring>

namespace vimbrel {

namespace {
    // Blocks grow from 64 KiB to 2 MiB, so a small animation takes little; a
    // large one takes whole huge pages, one page fault per block.
    constexpr std::size_t FirstBlockSize = std::size_t(64) << 10;
    constexpr std::size_t LargestBlockSize = std::size_t(2) << 20;
} // namespace

void GifLoopCache::begin()
{
    drop();
    m_recording = true;
}

void GifLoopCache::drop()
{
    m_recording = false;
    m_complete = false;
    std::vector<Image>().swap(m_images);
    std::vector<Row>().swap(m_rows);
    std::vector<std::unique_ptr<ByteBuffer>>().swap(m_blocks);
    m_blockSize = m_blockUsed = m_indexBytes = m_usedIndexBytes = 0;
}

void GifLoopCache::addImage(const GifRect &area, const std::uint32_t (&palette)[256],
    int transparent, GifDisposal disposal, int delayMs)
{
    if (!m_recording)
        return;
    Image image;
    image.area = area;
    image.transparent = transparent;
    image.disposal = disposal;
    image.delayMs = delayMs;
    image.firstRow = m_rows.size();
    std::memcpy(image.palette, palette, sizeof image.palette);
    m_images.push_back(image);
}

void GifLoopCache::addRow(int x, int y, const std::uint8_t *indices, int count)
{
    if (!m_recording || m_images.empty() || count <= 0)
        return;
    const std::size_t size = std::size_t(count);
    if (m_blocks.empty() || m_blockUsed + size > m_blockSize) {
        const std::size_t blockSize = std::max(size,
            std::min(
                LargestBlockSize, FirstBlockSize << std::min<std::size_t>(m_blocks.size(), 5)));
        if (m_indexBytes + blockSize > m_budget) {
            drop();
            return;
        }
        auto block = std::make_unique<ByteBuffer>();
        if (!block->reset(blockSize)) {
            drop();
            return;
        }
        m_blocks.push_back(std::move(block));
        m_blockSize = blockSize;
        m_blockUsed = 0;
        m_indexBytes += blockSize;
    }
    std::uint8_t *to = m_blocks.back()->data() + m_blockUsed;
    std::memcpy(to, indices, size);
    m_blockUsed += size;
    m_usedIndexBytes += size;
    m_rows.push_back({ x, y, count, to });
    ++m_images.back().rowCount;
}

void GifLoopCache::checkBudget(double fraction)
{
    if (!m_recording)
        return;
    // Blocks are not full yet: the forecast counts what is used of them.
    const double used
        = double(m_usedIndexBytes + m_rows.size() * sizeof(Row) + m_images.size() * sizeof(Image));
    if (bytes() > m_budget || (fraction > 0 && used / fraction > double(m_budget)))
        drop();
}

void GifLoopCache::finish()
{
    if (!m_recording)
        return;
    m_recording = false;
    // One image never plays again: nothing to keep.
    m_complete = m_images.size() > 1;
    if (!m_complete) {
        drop();
        return;
    }
    m_images.shrink_to_fit();
    m_rows.shrink_to_fit();
}

void GifLoopCache::truncate(std::size_t count)
{
    if (!m_recording || count >= m_images.size())
        return;
    const std::size_t firstRow = m_images[count].firstRow;
    m_images.resize(count);
    if (firstRow >= m_rows.size())
        return;
    // Rows were written one after another, so the ones let go are the tail of
    // the blocks, from the first one's indices on.
    const std::uint8_t *from = m_rows[firstRow].indices;
    for (std::size_t i = firstRow; i < m_rows.size(); ++i)
        m_usedIndexBytes -= std::size_t(m_rows[i].count);
    m_rows.resize(firstRow);
    while (!m_blocks.empty()) {
        const ByteBuffer &block = *m_blocks.back();
        if (from >= block.data() && from < block.data() + block.size()) {
            m_blockSize = block.size();
            m_blockUsed = std::size_t(from - block.data());
            return;
        }
        m_indexBytes -= block.size();
        m_blocks.pop_back();
    }
    m_blockSize = m_blockUsed = 0;
}

std::size_t GifLoopCache::bytes() const
{
    return m_indexBytes + m_rows.capacity() * sizeof(Row) + m_images.capacity() * sizeof(Image);
}

} // namespace vimbrel
