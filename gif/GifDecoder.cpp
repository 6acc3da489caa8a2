// SPDX-License-Identifier: GPL-3.0-or-later

#include "GifDecoder.h"

#include <gif_lib.h>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cstring>
#include <new>

namespace vimbrel {

namespace {

    // Entries of a compact canvas: a run length (1 to 255), then the pixel's
    // colour number in a byte, or the pixel itself when the canvas has more
    // colours than a byte numbers. Blocks are this long at most.
    constexpr std::size_t MarkBlockBytes = std::size_t(1) << 18;

    // Entries written into blocks of at most MarkBlockBytes, each reserved
    // once, as long as what is left may need.
    class MarkWriter
    {
    public:
        MarkWriter(GifDecoder::Mark &mark, std::size_t entryBytes)
            : m_mark(mark)
            , m_entryBytes(entryBytes)
        {
        }
        ~MarkWriter() { finish(); }
        std::uint8_t *entry(std::size_t pixelsLeft)
        {
            if (m_at == m_end) {
                finish();
                const std::size_t size
                    = std::min(MarkBlockBytes / m_entryBytes, pixelsLeft) * m_entryBytes;
                m_block = &m_mark.blocks.emplace_back(size);
                m_at = m_block->data();
                m_end = m_at + size;
            }
            std::uint8_t *entry = m_at;
            m_at += m_entryBytes;
            return entry;
        }
        void finish()
        {
            if (m_block) {
                m_block->resize(std::size_t(m_at - m_block->data()));
                m_block = nullptr;
                m_at = m_end = nullptr;
            }
        }

    private:
        GifDecoder::Mark &m_mark;
        std::size_t m_entryBytes;
        std::vector<std::uint8_t> *m_block = nullptr;
        std::uint8_t *m_at = nullptr;
        std::uint8_t *m_end = nullptr;
    };

    std::size_t runAt(const std::uint32_t *pixels, std::size_t count, std::size_t i)
    {
        const std::size_t limit = std::min(count, i + 255);
        std::size_t end = i + 1;
        while (end < limit && pixels[end] == pixels[i])
            ++end;
        return end - i;
    }

    // Runs with colour numbers; false past 256 colours.
    bool compactNumbered(const std::uint32_t *pixels, std::size_t count, GifDecoder::Mark &mark)
    {
        // Open addressing, 1024 slots for 256 colours at most; 0 is empty.
        std::uint16_t slots[1024] = {};
        MarkWriter writer(mark, 2);
        // The colours of the last two runs, often met again next.
        std::uint32_t recent[2] = { 0, 0 };
        std::uint8_t recentNumbers[2] = { 0, 0 };
        bool any[2] = { false, false };
        for (std::size_t i = 0; i < count;) {
            const std::uint32_t pixel = pixels[i];
            const std::size_t run = runAt(pixels, count, i);
            std::uint8_t number;
            if (any[0] && recent[0] == pixel) {
                number = recentNumbers[0]; // after a run of 255
            } else if (any[1] && recent[1] == pixel) {
                number = recentNumbers[1];
            } else {
                std::size_t slot = (pixel * 2654435761u) >> 22;
                for (;;) {
                    const std::uint16_t entry = slots[slot];
                    if (entry == 0) {
                        if (mark.colours.size() == 256)
                            return false;
                        mark.colours.push_back(pixel);
                        slots[slot] = std::uint16_t(mark.colours.size());
                        number = std::uint8_t(mark.colours.size() - 1);
                        break;
                    }
                    if (mark.colours[entry - 1u] == pixel) {
                        number = std::uint8_t(entry - 1u);
                        break;
                    }
                    slot = (slot + 1) & 1023;
                }
            }
            recent[1] = recent[0];
            recentNumbers[1] = recentNumbers[0];
            any[1] = any[0];
            recent[0] = pixel;
            recentNumbers[0] = number;
            any[0] = true;
            std::uint8_t *entry = writer.entry(count - i);
            entry[0] = std::uint8_t(run);
            entry[1] = number;
            i += run;
        }
        return true;
    }

    void compact(const std::uint32_t *pixels, std::size_t count, GifDecoder::Mark &mark)
    {
        mark.colours.clear();
        mark.blocks.clear();
        mark.plain = false;
        if (compactNumbered(pixels, count, mark))
            return;
        mark.colours.clear();
        mark.blocks.clear();
        {
            MarkWriter writer(mark, 5);
            std::size_t written = 0;
            for (std::size_t i = 0; i < count;) {
                const std::size_t run = runAt(pixels, count, i);
                written += 5;
                if (written > count * sizeof(std::uint32_t))
                    break;
                std::uint8_t *entry = writer.entry(count - i);
                entry[0] = std::uint8_t(run);
                std::memcpy(entry + 1, pixels + i, 4);
                i += run;
            }
            if (written <= count * sizeof(std::uint32_t))
                return;
        }
        // Runs too short to pay: the pixels as they are.
        mark.blocks.clear();
        mark.plain = true;
        for (std::size_t at = 0; at < count;) {
            const std::size_t n = std::min(count - at, MarkBlockBytes / 4);
            std::vector<std::uint8_t> &copy = mark.blocks.emplace_back(n * 4);
            std::memcpy(copy.data(), pixels + at, n * 4);
            at += n;
        }
    }

    void expand(const GifDecoder::Mark &mark, std::uint32_t *out)
    {
        if (mark.plain) {
            for (const std::vector<std::uint8_t> &block : mark.blocks) {
                std::memcpy(out, block.data(), block.size());
                out += block.size() / 4;
            }
            return;
        }
        const bool numbered = !mark.colours.empty();
        for (const std::vector<std::uint8_t> &block : mark.blocks) {
            const std::uint8_t *entry = block.data();
            const std::uint8_t *end = entry + block.size();
            while (entry < end) {
                const int run = entry[0];
                std::uint32_t pixel;
                if (numbered) {
                    pixel = mark.colours[entry[1]];
                    entry += 2;
                } else {
                    std::memcpy(&pixel, entry + 1, 4);
                    entry += 5;
                }
                out = std::fill_n(out, run, pixel);
            }
        }
    }

    GifRect clipped(const GifRect &rect, int width, int height)
    {
        const int left = std::max(rect.x, 0);
        const int top = std::max(rect.y, 0);
        const int right = std::min(rect.right(), width);
        const int bottom = std::min(rect.bottom(), height);
        if (right <= left || bottom <= top)
            return {};
        return { left, top, right - left, bottom - top };
    }

    void composeRow(std::uint32_t *out, const std::uint8_t *indices, int count,
        const std::uint32_t *palette, int transparent)
    {
        if (transparent < 0) {
            int x = 0;
#ifdef __SSE2__
            // Streamed past the caches: a row of a large canvas is not read
            // again before the frame is shown, and a plain store would first
            // read every line it writes.
            while (x < count && (reinterpret_cast<std::uintptr_t>(out + x) & 15) != 0) {
                out[x] = palette[indices[x]];
                ++x;
            }
            for (; x + 4 <= count; x += 4) {
                const __m128i four
                    = _mm_set_epi32(int(palette[indices[x + 3]]), int(palette[indices[x + 2]]),
                        int(palette[indices[x + 1]]), int(palette[indices[x]]));
                _mm_stream_si128(reinterpret_cast<__m128i *>(out + x), four);
            }
            // Streamed stores are ordered only by a fence: another thread
            // takes the canvas next.
            _mm_sfence();
#endif
            for (; x < count; ++x)
                out[x] = palette[indices[x]];
        } else {
            for (int x = 0; x < count; ++x) {
                if (indices[x] != transparent)
                    out[x] = palette[indices[x]];
            }
        }
    }

    // Rows of an interlaced image arrive in four passes: every 8th row from 0,
    // every 8th from 4, every 4th from 2, every 2nd from 1.
    class RowOrder
    {
    public:
        RowOrder(int height, bool interlaced)
            : m_height(height)
            , m_interlaced(interlaced)
        {
        }

        // The image row of the next line giflib hands out.
        int next()
        {
            if (!m_interlaced)
                return m_row++;
            static constexpr int Start[] = { 0, 4, 2, 1 };
            static constexpr int Step[] = { 8, 8, 4, 2 };
            while (m_pass < 4 && m_row >= m_height) {
                ++m_pass;
                if (m_pass < 4)
                    m_row = Start[m_pass];
            }
            const int row = m_row;
            if (m_pass < 4)
                m_row += Step[m_pass];
            return row;
        }

    private:
        int m_height;
        bool m_interlaced;
        int m_pass = 0;
        int m_row = 0;
    };

} // namespace

GifDecoder::GifDecoder() = default;

GifDecoder::~GifDecoder()
{
    close();
}

GifDecoder::Status GifDecoder::open(const std::string &path)
{
    const Status status = openHeader(path);
    return status == Status::Ok ? decodeFirst() : status;
}

GifDecoder::Status GifDecoder::openHeader(const std::string &path)
{
    close();
    if (!m_source.open(path))
        return Status::CannotOpen;
    m_cache.setBudget(m_cacheBudget);
    m_cache.begin();
    const Status status = startHeader();
    if (status != Status::Ok)
        close();
    return status;
}

GifDecoder::Status GifDecoder::decodeFirst()
{
    const Status status = startImages();
    if (status != Status::Ok)
        close();
    return status;
}

GifDecoder::Status GifDecoder::openMemory(const unsigned char *data, std::size_t size)
{
    close();
    m_source.openMemory(data, size);
    return startFirstPass();
}

GifDecoder::Status GifDecoder::startFirstPass()
{
    m_cache.setBudget(m_cacheBudget);
    m_cache.begin();
    const Status status = start();
    if (status != Status::Ok)
        close();
    return status;
}

void GifDecoder::close()
{
    if (m_gif) {
        int error = 0;
        DGifCloseFile(m_gif, &error);
        m_gif = nullptr;
    }
    m_source.close();
    m_width = m_height = 0;
    forgetHandedOver();
    // Swapped out, not cleared: a closed decoder holds no canvas memory.
    m_canvas.release();
    std::vector<std::uint32_t>().swap(m_saved);
    std::vector<std::uint8_t>().swap(m_data);
    m_lzw.release();
    m_loopCount = NoLoopExtension;
    m_loopSeen = false;
    m_frameIndex = -1;
    m_lastCovers = false;
    m_changed = {};
    m_cache.drop();
    m_replaying = false;
    m_replayNext = 0;
}

int GifDecoder::readInput(GifFileType *gif, unsigned char *data, int size)
{
    if (size <= 0)
        return 0;
    auto *decoder = static_cast<GifDecoder *>(gif->UserData);
    const std::size_t got = decoder->m_source.read(data, static_cast<std::size_t>(size));
    decoder->m_lastReadSize = size;
    if (got > 0) {
        decoder->m_bytesRead += got;
        decoder->m_lastByte = data[got - 1];
    }
    return static_cast<int>(got);
}

bool GifDecoder::isOpen() const
{
    return m_gif != nullptr;
}

GifDecoder::Status GifDecoder::rewind()
{
    // The pass starts on a cleared canvas: the one handed over is not wanted back.
    forgetHandedOver();
    if (m_cache.isComplete()) {
        m_canvas.clear();
        m_lastDisposal = Disposal::Keep;
        m_lastArea = {};
        m_frameIndex = -1;
        m_replaying = true;
        m_replayNext = 0;
        if (decodeNext() != Status::Ok)
            return Status::EndOfStream;
        m_changed = { 0, 0, m_width, m_height };
        return Status::Ok;
    }
    // Only the first pass is recorded: one that did not fit will not fit later.
    m_cache.drop();
    if (!m_source.isOpen() || !m_source.rewind())
        return Status::EndOfStream;
    const int width = m_width;
    const int height = m_height;
    const Status status = start();
    if (status != Status::Ok || m_width != width || m_height != height)
        return Status::EndOfStream;
    return Status::Ok;
}

std::size_t GifDecoder::Mark::bytes() const
{
    std::size_t total
        = sizeof(Mark) + (saved.capacity() + colours.capacity()) * sizeof(std::uint32_t);
    for (const std::vector<std::uint8_t> &block : blocks)
        total += block.capacity();
    return total;
}

bool GifDecoder::setMark(Mark &mark) const
{
    if (!m_gif || m_sourceEnded || m_frameIndex < 0)
        return false;
    mark.delayMs = m_delayMs;
    mark.pixels = m_canvas.size();
    mark.frameIndex = m_frameIndex;
    mark.reread = m_lastCovers;
    if (mark.reread) {
        mark.offset = m_imageAt;
        std::vector<std::vector<std::uint8_t>>().swap(mark.blocks);
        std::vector<std::uint32_t>().swap(mark.saved);
        std::vector<std::uint32_t>().swap(mark.colours);
        return true;
    }
    try {
        compact(pixels(), m_canvas.size(), mark);
        mark.saved = m_lastDisposal == Disposal::Previous ? m_saved : std::vector<std::uint32_t>();
    } catch (const std::bad_alloc &) {
        std::vector<std::vector<std::uint8_t>>().swap(mark.blocks);
        mark.frameIndex = -1;
        return false;
    }
    mark.disposal = m_lastDisposal;
    mark.area = m_lastArea;
    mark.offset = m_bytesRead;
    return true;
}

GifDecoder::Status GifDecoder::goTo(const Mark *mark)
{
    if (!m_gif || (mark && (mark->frameIndex < 0 || mark->pixels != m_canvas.size())))
        return Status::EndOfStream;
    // The canvas is made whole again from the mark (or its image read again).
    forgetHandedOver();
    // A mark read again stands before its image.
    const int frameIndex = mark ? mark->frameIndex - (mark->reread ? 1 : 0) : -1;
    if (m_cache.isComplete()) {
        m_replaying = true;
        m_replayNext = std::size_t(frameIndex + 1);
    } else {
        const std::uint64_t offset = mark ? mark->offset : m_firstRecordAt;
        if (!m_source.seek(std::size_t(offset)))
            return Status::EndOfStream;
        m_bytesRead = offset;
        m_replaying = false;
        m_sourceEnded = false;
        m_hasControl = false;
        m_cache.truncate(std::size_t(frameIndex + 1));
    }
    m_lastDisposal = Disposal::Keep;
    m_lastArea = {};
    if (mark && mark->reread) {
        m_frameIndex = frameIndex;
        const Status status = decodeNext();
        if (status != Status::Ok)
            return status == Status::Cancelled ? status : Status::EndOfStream;
        m_changed = { 0, 0, m_width, m_height };
        return m_frameIndex == mark->frameIndex && m_lastCovers ? Status::Ok : Status::EndOfStream;
    }
    m_lastCovers = false;
    if (mark) {
        expand(*mark, m_canvas.data());
        m_saved = mark->saved;
        m_lastDisposal = mark->disposal;
        m_lastArea = mark->area;
        m_delayMs = mark->delayMs;
    } else {
        m_canvas.clear();
    }
    m_frameIndex = frameIndex;
    m_changed = { 0, 0, m_width, m_height };
    return Status::Ok;
}

GifDecoder::Status GifDecoder::start()
{
    const Status status = startHeader();
    return status == Status::Ok ? startImages() : status;
}

GifDecoder::Status GifDecoder::startHeader()
{
    if (m_gif) {
        int error = 0;
        DGifCloseFile(m_gif, &error);
        m_gif = nullptr;
    }
    int error = 0;
    m_bytesRead = 0;
    m_gif = DGifOpen(this, readInput, &error);
    if (!m_gif)
        return Status::NotGif;

    const std::int64_t area = std::int64_t(m_gif->SWidth) * m_gif->SHeight;
    if (m_gif->SWidth <= 0 || m_gif->SHeight <= 0)
        return Status::EmptyCanvas;
    if (area > m_areaLimit)
        return Status::CanvasTooLarge;

    m_firstRecordAt = m_bytesRead;
    m_width = m_gif->SWidth;
    m_height = m_gif->SHeight;
    forgetHandedOver();
    if (!m_canvas.reset(std::size_t(area)))
        return Status::CanvasTooLarge;
    return Status::Ok;
}

GifDecoder::Status GifDecoder::startImages()
{
    m_hasControl = false;
    m_lastDisposal = Disposal::Keep;
    m_lastArea = {};
    m_frameIndex = -1;
    m_sourceEnded = false;

    const Status status = decodeNext();
    if (status == Status::Cancelled)
        return status;
    if (status != Status::Ok) {
        // No image before the trailer, or none that could be read: browsers
        // show the logical screen, transparent.
        m_frameIndex = 0;
        m_delayMs = ShortDelayMs;
        m_sourceEnded = true;
        m_cache.drop();
    }
    m_changed = { 0, 0, m_width, m_height };
    return Status::Ok;
}

GifDecoder::Status GifDecoder::decodeNext()
{
    if (!m_gif)
        return Status::EndOfStream;
    m_changed = {};
    disposePrevious();
    const Status status = m_replaying ? replayNext() : streamNext();
    if (status == Status::EndOfStream)
        m_cache.finish();
    return status;
}

GifDecoder::Status GifDecoder::replayNext()
{
    if (m_replayNext >= m_cache.imageCount())
        return Status::EndOfStream;
    if (cancelled())
        return Status::Cancelled;
    const GifLoopCache::Image &image = m_cache.image(m_replayNext++);
    m_lastCovers = image.transparent < 0 && image.disposal != Disposal::Previous
        && image.area == GifRect { 0, 0, m_width, m_height }
        && image.rowCount == std::size_t(m_height);
    for (std::size_t i = image.firstRow; m_lastCovers && i < image.firstRow + image.rowCount; ++i)
        m_lastCovers = m_cache.row(i).count == m_width;
    takeCanvasBack(m_lastCovers);
    if (image.disposal == Disposal::Previous && !image.area.isEmpty())
        saveForPrevious(image.area);
    for (std::size_t i = image.firstRow; i < image.firstRow + image.rowCount; ++i) {
        const GifLoopCache::Row &row = m_cache.row(i);
        composeRow(m_canvas.data() + std::size_t(row.y) * m_width + row.x, row.indices, row.count,
            image.palette, image.transparent);
    }
    endImage(image.disposal, image.area, image.delayMs);
    return Status::Ok;
}

GifDecoder::Status GifDecoder::streamNext()
{
    if (m_sourceEnded)
        return Status::EndOfStream;
    m_lastCovers = false;
    m_imageAt = m_bytesRead;
    for (;;) {
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(m_gif, &type) == GIF_ERROR)
            return Status::EndOfStream;
        switch (type) {
        case IMAGE_DESC_RECORD_TYPE:
            return readImage();
        case EXTENSION_RECORD_TYPE:
            if (!readExtension())
                return cancelled() ? Status::Cancelled : Status::EndOfStream;
            break;
        default:
            return Status::EndOfStream;
        }
    }
}

GifDecoder::Status GifDecoder::readImage()
{
    const std::uint64_t descriptorAt = m_bytesRead;
    int wideCodeSize = 0;
    if (DGifGetImageDesc(m_gif) == GIF_ERROR) {
        wideCodeSize = wideCodeSizeRead(descriptorAt);
        if (wideCodeSize == 0)
            return Status::EndOfStream;
    }
    // giflib keeps a record of every image read so far; playback needs none
    // of them, and a file of a million tiny images would grow it unbounded.
    GifFreeSavedImages(m_gif);
    m_gif->ImageCount = 0;

    // The control extension belongs to this image only.
    const int hundredths = m_hasControl ? m_controlDelay : 0;
    const int transparent = m_hasControl ? m_controlTransparent : -1;
    const Disposal disposal = m_hasControl ? m_controlDisposal : Disposal::Keep;
    m_hasControl = false;
    const int delayMs = hundredths <= 1 ? ShortDelayMs : hundredths * 10;

    const GifImageDesc &desc = m_gif->Image;
    const GifRect image { desc.Left, desc.Top, desc.Width, desc.Height };
    const GifRect visible = clipped(image, m_width, m_height);
    const ColorMapObject *colours = desc.ColorMap ? desc.ColorMap : m_gif->SColorMap;
    const bool interlaced = desc.Interlace;

    const std::int64_t needed = pixelsNeeded();
    // Decoding cost and memory follow the image's area, not the canvas's.
    if (needed > MaxCanvasArea)
        return Status::EndOfStream;
    // Without any colour table browsers leave the image's pixels as they were.
    const bool drawn = needed > 0 && colours;

    const DataRead read = readImageData(drawn);
    if (read == DataRead::Cancelled)
        return Status::Cancelled;
    if (wideCodeSize != 0)
        m_codeSize = wideCodeSize;
    // A later image cut off by the end of the file is not shown; the first
    // one is, as far as it arrived, since there is nothing else to show.
    if (read == DataRead::Cut && m_frameIndex >= 0)
        return Status::EndOfStream;

    std::uint32_t palette[256];
    std::fill(std::begin(palette), std::end(palette), 0xff000000u);
    if (drawn) {
        if (m_lzw.start(m_codeSize, std::size_t(needed))) {
            const std::size_t chunk = 64 * 1024;
            for (std::size_t at = 0;
                 at < m_data.size() && m_lzw.state() == LzwDecoder::State::Decoding; at += chunk) {
                if (cancelled())
                    return Status::Cancelled;
                m_lzw.decode(m_data.data() + at, std::min(chunk, m_data.size() - at));
            }
        }
        const int count = std::min(colours->ColorCount, 256);
        for (int i = 0; i < count; ++i) {
            const GifColorType &c = colours->Colors[i];
            palette[i] = 0xff000000u | (std::uint32_t(c.Red) << 16) | (std::uint32_t(c.Green) << 8)
                | std::uint32_t(c.Blue);
        }
    }
    const bool covers = drawn && transparent < 0 && disposal != Disposal::Previous
        && read == DataRead::Complete && visible == GifRect { 0, 0, m_width, m_height }
        && m_lzw.decodedCount() >= m_lzw.pixelCount();
    takeCanvasBack(covers);
    // Saved even for an image that draws nothing: its disposal still restores.
    if (disposal == Disposal::Previous && !visible.isEmpty())
        saveForPrevious(visible);
    m_cache.addImage(visible, palette, transparent, disposal, delayMs);
    if (drawn)
        composeImage(image, visible, interlaced, palette, transparent);
    if (read == DataRead::Cut)
        m_sourceEnded = true;

    endImage(disposal, visible, delayMs);
    m_lastCovers = covers;
    // An animation that plays once is never composed again; otherwise keep
    // recording while the whole pass promises to fit.
    if (m_frameIndex == 0 && !m_loopSeen)
        m_cache.drop();
    m_cache.checkBudget(m_source.readFraction());
    return Status::Ok;
}

// giflib refuses a minimum code size over 8, which browsers decode, once it
// has read the whole descriptor and the code size itself, and leaves the
// image ready for its data to be read. That case, and no read that failed,
// is when exactly the descriptor, its colour table and one byte more were
// read, that byte on its own (a colour table cut short ends in a read of 3).
int GifDecoder::wideCodeSizeRead(std::uint64_t descriptorAt) const
{
    if (m_lastReadSize != 1)
        return 0;
    const ColorMapObject *local = m_gif->Image.ColorMap;
    const std::uint64_t tableBytes = local ? 3 * std::uint64_t(local->ColorCount) : 0;
    if (m_bytesRead - descriptorAt != DescriptorBytes + tableBytes + 1)
        return 0;
    if (m_lastByte <= 8 || m_lastByte > LzwDecoder::MaxCodeSizeLimit)
        return 0;
    return m_lastByte;
}

void GifDecoder::saveForPrevious(const GifRect &area)
{
    m_saved.resize(std::size_t(area.width) * area.height);
    for (int y = 0; y < area.height; ++y)
        std::memcpy(m_saved.data() + std::size_t(y) * area.width,
            m_canvas.data() + std::size_t(area.y + y) * m_width + area.x,
            std::size_t(area.width) * sizeof(std::uint32_t));
}

void GifDecoder::endImage(Disposal disposal, const GifRect &area, int delayMs)
{
    m_lastDisposal = disposal;
    m_lastArea = area;
    m_changed = m_changed.united(area);
    ++m_frameIndex;
    m_delayMs = delayMs;
}

void GifDecoder::composeImage(const GifRect &image, const GifRect &visible, bool interlaced,
    const std::uint32_t *palette, int transparent)
{
    // Pixels the data did not reach keep what the canvas held.
    const std::size_t decoded = m_lzw.decodedCount();
    const std::size_t width = std::size_t(image.width);
    const std::size_t rowsReached = (decoded + width - 1) / width;
    const int left = visible.x - image.x;
    RowOrder order(image.height, interlaced);
    for (std::size_t row = 0; row < rowsReached; ++row) {
        const int y = image.y + order.next();
        if (y < visible.y || y >= visible.bottom())
            continue;
        const int reached = int(std::min(width, decoded - row * width));
        const int columns = std::min(visible.width, reached - left);
        if (columns <= 0)
            continue;
        const std::uint8_t *indices = m_lzw.indices() + row * width + std::size_t(left);
        composeRow(m_canvas.data() + std::size_t(y) * m_width + visible.x, indices, columns,
            palette, transparent);
        m_cache.addRow(visible.x, y, indices, columns);
    }
}

GifDecoder::DataRead GifDecoder::readImageData(bool keep)
{
    m_data.clear();
    GifByteType *block = nullptr;
    if (DGifGetCode(m_gif, &m_codeSize, &block) == GIF_ERROR)
        return DataRead::Cut;
    while (block) {
        if (keep)
            m_data.insert(m_data.end(), block + 1, block + 1 + block[0]);
        if (cancelled())
            return DataRead::Cancelled;
        if (DGifGetCodeNext(m_gif, &block) == GIF_ERROR)
            return DataRead::Cut;
    }
    return DataRead::Complete;
}

bool GifDecoder::readExtension()
{
    int code = 0;
    GifByteType *block = nullptr;
    if (DGifGetExtension(m_gif, &code, &block) == GIF_ERROR)
        return false;

    bool loopBlock = false;
    if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4) {
        const int packed = block[1];
        m_hasControl = true;
        m_controlDelay = block[2] | (block[3] << 8);
        m_controlTransparent = (packed & 0x01) ? block[4] : -1;
        switch ((packed >> 2) & 0x07) {
        case DISPOSE_BACKGROUND:
            m_controlDisposal = Disposal::Background;
            break;
        case DISPOSE_PREVIOUS:
            m_controlDisposal = Disposal::Previous;
            break;
        default:
            m_controlDisposal = Disposal::Keep;
            break;
        }
    } else if (code == APPLICATION_EXT_FUNC_CODE && block && block[0] == 11) {
        loopBlock = std::memcmp(block + 1, "NETSCAPE2.0", 11) == 0
            || std::memcmp(block + 1, "ANIMEXTS1.0", 11) == 0;
    }

    // An extension may run to hundreds of megabytes (comments): the player
    // leaving the file must not wait for its end.
    while (block) {
        if (cancelled() || DGifGetExtensionNext(m_gif, &block) == GIF_ERROR)
            return false;
        if (loopBlock && block && block[0] >= 3 && (block[1] & 0x07) == 1 && !m_loopSeen) {
            m_loopCount = block[2] | (block[3] << 8);
            m_loopSeen = true;
        }
    }
    return true;
}

void GifDecoder::disposePrevious()
{
    const GifRect area = m_lastArea;
    const Disposal disposal = m_lastDisposal;
    m_lastDisposal = Disposal::Keep;
    if (area.isEmpty() || disposal == Disposal::Keep)
        return;
    m_changed = m_changed.united(area);
    // Done once the canvas handed over is back, if the next image needs it.
    if (m_handedOver) {
        m_waitingDisposal = disposal;
        m_waitingArea = area;
        return;
    }
    dispose(disposal, area);
}

void GifDecoder::dispose(Disposal disposal, const GifRect &area)
{
    for (int y = 0; y < area.height; ++y) {
        std::uint32_t *row = m_canvas.data() + std::size_t(area.y + y) * m_width + area.x;
        if (disposal == Disposal::Background)
            std::fill(row, row + area.width, 0u);
        else
            std::memcpy(row, m_saved.data() + std::size_t(y) * area.width,
                std::size_t(area.width) * sizeof(std::uint32_t));
    }
}

bool GifDecoder::exchangeCanvas(PixelBuffer &other)
{
    if (other.size() != m_canvas.size() || m_canvas.empty())
        return false;
    // Handed over twice: the earlier one comes back first, as a copy.
    takeCanvasBack(false);
    m_canvas.swap(other);
    m_handedOver = other.data();
    return true;
}

void GifDecoder::takeCanvasBack(bool covered)
{
    if (!m_handedOver)
        return;
    // Every pixel is drawn again: neither the canvas nor its disposal matter.
    if (!covered) {
        std::memcpy(m_canvas.data(), m_handedOver, m_canvas.size() * sizeof(std::uint32_t));
        if (m_waitingDisposal != Disposal::Keep)
            dispose(m_waitingDisposal, m_waitingArea);
    }
    forgetHandedOver();
}

void GifDecoder::forgetHandedOver()
{
    m_handedOver = nullptr;
    m_waitingDisposal = Disposal::Keep;
    m_waitingArea = {};
}

bool GifDecoder::cancelled() const
{
    return m_cancel && m_cancel->load(std::memory_order_relaxed);
}

int GifDecoder::countImages(const std::string &path, const std::atomic<bool> *cancel)
{
    // Read through the decoder's own input, so that the images counted are
    // those readImage() would show: wide code sizes taken, an image cut short
    // or too large ending the pass as it does there.
    GifDecoder counter;
    counter.m_cancel = cancel;
    if (!counter.m_source.open(path))
        return 0;
    int error = 0;
    counter.m_gif = DGifOpen(&counter, readInput, &error);
    if (!counter.m_gif)
        return 0;
    counter.m_width = counter.m_gif->SWidth;
    counter.m_height = counter.m_gif->SHeight;
    int count = 0;
    for (;;) {
        if (counter.cancelled())
            return 0;
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(counter.m_gif, &type) == GIF_ERROR)
            break;
        if (type == EXTENSION_RECORD_TYPE) {
            if (!counter.readExtension())
                break;
            continue;
        }
        if (type != IMAGE_DESC_RECORD_TYPE)
            break;
        const Status status = counter.skipImage(count == 0);
        if (status == Status::Cancelled)
            return 0;
        if (status != Status::Ok)
            break;
        ++count;
        if (counter.m_sourceEnded)
            break;
    }
    // A file with no image shows its logical screen as one frame.
    return std::max(count, 1);
}

// Whether readImage() would show the image whose separator was just read,
// without decompressing its data.
GifDecoder::Status GifDecoder::skipImage(bool first)
{
    const std::uint64_t descriptorAt = m_bytesRead;
    if (DGifGetImageDesc(m_gif) == GIF_ERROR && wideCodeSizeRead(descriptorAt) == 0)
        return Status::EndOfStream;
    GifFreeSavedImages(m_gif);
    m_gif->ImageCount = 0;
    if (pixelsNeeded() > MaxCanvasArea)
        return Status::EndOfStream;
    const DataRead read = readImageData(false);
    if (read == DataRead::Cancelled)
        return Status::Cancelled;
    if (read == DataRead::Cut) {
        if (!first)
            return Status::EndOfStream;
        m_sourceEnded = true;
    }
    return Status::Ok;
}

// The pixels of the image just described that need decoding: down to the
// last row on the screen, or the whole height for an interlaced image, whose
// last pass goes over it all.
std::int64_t GifDecoder::pixelsNeeded() const
{
    const GifImageDesc &desc = m_gif->Image;
    const GifRect image { desc.Left, desc.Top, desc.Width, desc.Height };
    const GifRect visible = clipped(image, m_width, m_height);
    const std::int64_t rows = visible.isEmpty() ? 0
        : desc.Interlace                        ? image.height
                                                : visible.bottom() - image.y;
    return rows * image.width;
}

const char *GifDecoder::statusText(Status status)
{
    switch (status) {
    case Status::Ok:
        return "ok";
    case Status::EndOfStream:
        return "end of the stream";
    case Status::CannotOpen:
        return "the file cannot be opened";
    case Status::NotGif:
        return "not a GIF file";
    case Status::EmptyCanvas:
        return "the logical screen has no area";
    case Status::CanvasTooLarge:
        return "the logical screen is larger than 16777216 pixels";
    case Status::Cancelled:
        return "cancelled";
    }
    return "unknown";
}

} // namespace vimbrel
