// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "ByteBuffer.h"
#include "GifRect.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace vimbrel {

enum class GifDisposal { Keep, Background, Previous };

// What one pass over an animation decoded: for each image, the colours it was
// drawn with and the indices it wrote, row by row, so that later passes build
// the same frames without reading and decompressing the file again. Indices
// take a quarter of the pixels' memory, which is what makes a useful budget
// small.
class GifLoopCache
{
public:
    // 32 MiB holds 32 million image pixels: a 400x400 animation of 200 full
    // frames, or 500x500 of 128. A loop above it is streamed from the file;
    // playback then holds canvases only.
    static constexpr std::size_t DefaultBudget = std::size_t(32) << 20;

    struct Image
    {
        GifRect area; // on the canvas; empty for an image off the screen
        int transparent = -1;
        GifDisposal disposal = GifDisposal::Keep;
        int delayMs = 0;
        std::size_t firstRow = 0;
        std::size_t rowCount = 0;
        std::uint32_t palette[256];
    };
    struct Row
    {
        int x = 0;
        int y = 0;
        int count = 0;
        const std::uint8_t *indices = nullptr;
    };

    explicit GifLoopCache(std::size_t budget = DefaultBudget)
        : m_budget(budget)
    {
    }

    void setBudget(std::size_t bytes) { m_budget = bytes; }
    // Starts recording a pass afresh.
    void begin();
    // Gives up recording and lets go of the memory.
    void drop();
    bool isRecording() const { return m_recording; }
    // A whole pass is held: replay it instead of decoding.
    bool isComplete() const { return m_complete; }

    void addImage(const GifRect &area, const std::uint32_t (&palette)[256], int transparent,
        GifDisposal disposal, int delayMs);
    void addRow(int x, int y, const std::uint8_t *indices, int count);
    // Checked after each image: `fraction` of the file read so far tells
    // whether the whole pass will fit, long before it would overflow.
    void checkBudget(double fraction);
    void finish();
    // While recording: forgets the images from `count` on, to record them
    // again, and hands their indices' room back.
    void truncate(std::size_t count);

    std::size_t imageCount() const { return m_images.size(); }
    const Image &image(std::size_t index) const { return m_images[index]; }
    const Row &row(std::size_t index) const { return m_rows[index]; }
    std::size_t bytes() const;

private:
    std::size_t m_budget;
    bool m_recording = false;
    bool m_complete = false;
    std::vector<Image> m_images;
    std::vector<Row> m_rows;
    // Filled block after block, never moved: growing a single vector would
    // briefly hold twice the indices.
    std::vector<std::unique_ptr<ByteBuffer>> m_blocks;
    std::size_t m_blockSize = 0;
    std::size_t m_blockUsed = 0;
    std::size_t m_indexBytes = 0;
    std::size_t m_usedIndexBytes = 0;
};

} // namespace vimbrel
