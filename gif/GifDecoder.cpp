#include "GifDecoder.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>

namespace vimbrel {

namespace {

    int readData(GifFileType *gif, GifByteType *data, int size)
    {
        if (size <= 0)
            return 0;
        auto *source = static_cast<GifSource *>(gif->UserData);
        return static_cast<int>(source->read(data, static_cast<std::size_t>(size)));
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
            for (int x = 0; x < count; ++x)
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
    close();
    if (!m_source.open(path))
        return Status::CannotOpen;
    m_cache.setBudget(m_cacheBudget);
    m_cache.begin();
    const Status status = start();
    if (status != Status::Ok)
        close();
    return status;
}

GifDecoder::Status GifDecoder::openMemory(const unsigned char *data, std::size_t size)
{
    close();
    m_source.openMemory(data, size);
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
    // Swapped out, not cleared: a closed decoder holds no canvas memory.
    m_canvas.release();
    std::vector<std::uint32_t>().swap(m_saved);
    std::vector<unsigned char>().swap(m_line);
    m_loopCount = NoLoopExtension;
    m_loopSeen = false;
    m_frameIndex = -1;
    m_changed = {};
    m_cache.drop();
    m_replaying = false;
    m_replayNext = 0;
}

bool GifDecoder::isOpen() const
{
    return m_gif != nullptr;
}

GifDecoder::Status GifDecoder::rewind()
{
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

GifDecoder::Status GifDecoder::start()
{
    if (m_gif) {
        int error = 0;
        DGifCloseFile(m_gif, &error);
        m_gif = nullptr;
    }
    int error = 0;
    m_gif = DGifOpen(&m_source, readData, &error);
    if (!m_gif)
        return Status::NotGif;

    const std::int64_t area = std::int64_t(m_gif->SWidth) * m_gif->SHeight;
    if (m_gif->SWidth <= 0 || m_gif->SHeight <= 0)
        return Status::EmptyCanvas;
    if (area > MaxCanvasArea)
        return Status::CanvasTooLarge;

    m_width = m_gif->SWidth;
    m_height = m_gif->SHeight;
    if (!m_canvas.reset(std::size_t(area)))
        return Status::CanvasTooLarge;

    m_hasControl = false;
    m_lastDisposal = Disposal::Keep;
    m_lastArea = {};
    m_frameIndex = -1;

    const Status status = decodeNext();
    if (status == Status::Cancelled)
        return status;
    if (status != Status::Ok)
        return Status::NoImage;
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
    for (;;) {
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(m_gif, &type) == GIF_ERROR)
            return Status::EndOfStream;
        switch (type) {
        case IMAGE_DESC_RECORD_TYPE:
            return readImage();
        case EXTENSION_RECORD_TYPE:
            if (!readExtension())
                return Status::EndOfStream;
            break;
        default:
            return Status::EndOfStream;
        }
    }
}

GifDecoder::Status GifDecoder::readImage()
{
    if (DGifGetImageDesc(m_gif) == GIF_ERROR)
        return Status::EndOfStream;
    // giflib keeps a record of every image read so far; playback needs none
    // of them, and a file of a million tiny images would grow it unbounded.
    GifFreeSavedImages(m_gif);
    m_gif->ImageCount = 0;

    // The control extension belongs to this image only.
    const int hundredths = m_hasControl ? m_controlDelay : 0;
    const int transparent = m_hasControl ? m_controlTransparent : -1;
    const Disposal disposal = m_hasControl ? m_controlDisposal : Disposal::Keep;
    m_hasControl = false;

    const GifImageDesc &desc = m_gif->Image;
    const GifRect image { desc.Left, desc.Top, desc.Width, desc.Height };
    const GifRect visible = clipped(image, m_width, m_height);
    const ColorMapObject *colours = desc.ColorMap ? desc.ColorMap : m_gif->SColorMap;

    const int delayMs = hundredths <= 1 ? ShortDelayMs : hundredths * 10;
    if (visible.isEmpty()) {
        if (!skipImageData())
            return Status::EndOfStream;
        m_cache.addImage(visible, {}, transparent, disposal, delayMs);
    } else {
        // Decoding cost follows the image's area, not the canvas's.
        if (!colours || std::int64_t(image.width) * image.height > MaxCanvasArea)
            return Status::EndOfStream;
        if (disposal == Disposal::Previous)
            saveForPrevious(visible);

        std::uint32_t palette[256];
        std::fill(std::begin(palette), std::end(palette), 0xff000000u);
        const int count = std::min(colours->ColorCount, 256);
        for (int i = 0; i < count; ++i) {
            const GifColorType &c = colours->Colors[i];
            palette[i] = 0xff000000u | (std::uint32_t(c.Red) << 16) | (std::uint32_t(c.Green) << 8)
                | std::uint32_t(c.Blue);
        }
        m_cache.addImage(visible, palette, transparent, disposal, delayMs);

        m_line.resize(std::size_t(image.width));
        RowOrder order(image.height, desc.Interlace);
        int visibleRowsLeft = visible.height;
        int rowsRead = 0;
        while (visibleRowsLeft > 0) {
            if (cancelled())
                return Status::Cancelled;
            if (DGifGetLine(m_gif, m_line.data(), image.width) == GIF_ERROR)
                return Status::EndOfStream;
            ++rowsRead;
            const int y = image.y + order.next();
            if (y < visible.y || y >= visible.bottom())
                continue;
            --visibleRowsLeft;
            const unsigned char *indices = m_line.data() + (visible.x - image.x);
            composeRow(m_canvas.data() + std::size_t(y) * m_width + visible.x, indices,
                visible.width, palette, transparent);
            m_cache.addRow(visible.x, y, indices, visible.width);
        }
        // The rest of the image lies off the canvas: step over its data
        // without decoding it.
        if (rowsRead < image.height && !skipImageData())
            return Status::EndOfStream;
    }

    endImage(disposal, visible, delayMs);
    // An animation that plays once is never composed again; otherwise keep
    // recording while the whole pass promises to fit.
    if (m_frameIndex == 0 && !m_loopSeen)
        m_cache.drop();
    m_cache.checkBudget(m_source.readFraction());
    return Status::Ok;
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

bool GifDecoder::skipImageData()
{
    GifByteType *block = nullptr;
    do {
        if (cancelled() || DGifGetCodeNext(m_gif, &block) == GIF_ERROR)
            return false;
    } while (block);
    return true;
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

    while (block) {
        if (DGifGetExtensionNext(m_gif, &block) == GIF_ERROR)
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
    const GifRect &area = m_lastArea;
    if (area.isEmpty() || m_lastDisposal == Disposal::Keep) {
        m_lastDisposal = Disposal::Keep;
        return;
    }
    for (int y = 0; y < area.height; ++y) {
        std::uint32_t *row = m_canvas.data() + std::size_t(area.y + y) * m_width + area.x;
        if (m_lastDisposal == Disposal::Background)
            std::fill(row, row + area.width, 0u);
        else
            std::memcpy(row, m_saved.data() + std::size_t(y) * area.width,
                std::size_t(area.width) * sizeof(std::uint32_t));
    }
    m_changed = m_changed.united(area);
    m_lastDisposal = Disposal::Keep;
}

bool GifDecoder::cancelled() const
{
    return m_cancel && m_cancel->load(std::memory_order_relaxed);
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
    case Status::NoImage:
        return "the first image cannot be decoded";
    case Status::Cancelled:
        return "cancelled";
    }
    return "unknown";
}

} // namespace vimbrel
