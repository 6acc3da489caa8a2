// SPDX-License-Identifier: GPL-3.0-or-later

#include "GifWriter.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <stdexcept>
#include <utility>

namespace vimbrel::testing {

namespace {

    // giflib wants a power of two entries, at least 2.
    ColorMapObject *makeMap(const std::vector<Rgb> &colours)
    {
        // An empty list gives no map at all, so the screen or image is written without a colour
        // table.
        if (colours.empty())
            return nullptr;
        // Rounds the size up to a power of two, at least 2: one colour gives 2 entries, three give
        // 4, five give 8.
        int count = 2;
        while (count < int(colours.size()))
            count *= 2;
        ColorMapObject *map = GifMakeMapObject(count, nullptr);
        for (int i = 0; i < count; ++i) {
            // Entries beyond the given colours are padded with black so the table is fully
            // defined.
            const Rgb c = i < int(colours.size()) ? colours[std::size_t(i)] : Rgb { 0, 0, 0 };
            map->Colors[i] = GifColorType { c[0], c[1], c[2] };
        }
        return map;
    }

    // Turns any giflib failure into an exception named after the step, so a test stops at the
    // first bad write.
    void check(int result, const char *what)
    {
        if (result == GIF_ERROR)
            throw std::runtime_error(what);
    }

} // namespace

// giflib's output callback; UserData is the writer handed to EGifOpen. With a file, bytes go there
// and a short write clears m_ok. Otherwise they are appended to m_bytes. It always reports the
// full size, so giflib never fails here; file errors surface only through m_ok after finish.
int GifWriter::writeBytes(GifFileType *gif, const GifByteType *data, int size)
{
    auto *writer = static_cast<GifWriter *>(gif->UserData);
    if (writer->m_file) {
        if (std::fwrite(data, 1, std::size_t(size), writer->m_file) != std::size_t(size))
            writer->m_ok = false;
    } else {
        writer->m_bytes.insert(writer->m_bytes.end(), data, data + size);
    }
    return size;
}

GifWriter::GifWriter(int width, int height, std::vector<Rgb> globalColours)
{
    begin(width, height, globalColours);
}

// Throws when the file cannot be opened, so no writer exists without a file in this mode.
GifWriter::GifWriter(const std::string &path, int width, int height, std::vector<Rgb> globalColours)
    : m_file(std::fopen(path.c_str(), "wb"))
{
    if (!m_file)
        throw std::runtime_error("cannot write " + path);
    begin(width, height, globalColours);
}

void GifWriter::begin(int width, int height, const std::vector<Rgb> &globalColours)
{
    int error = 0;
    // Passing this makes the writer reachable from writeBytes through UserData.
    m_gif = EGifOpen(this, writeBytes, &error);
    if (!m_gif)
        throw std::runtime_error("EGifOpen");
    // Marks the output as GIF89a, which extensions such as graphic control need.
    EGifSetGifVersion(m_gif, true);
    ColorMapObject *map = makeMap(globalColours);
    const int result = EGifPutScreenDesc(m_gif, width, height, 8, 0, map);
    // The map is freed before the result is checked, so it is not leaked when check throws.
    GifFreeMapObject(map);
    check(result, "EGifPutScreenDesc");
}

// finish nulls both handles, so running it again here after an explicit finish or save does
// nothing.
GifWriter::~GifWriter()
{
    finish();
}

void GifWriter::addLoop(const char *application, int count)
{
    // Loop sub-block: 1, then the count in little-endian order; a count of 300 gives 1, 44, 1. The
    // application name must supply the 11 bytes read.
    const GifByteType loop[3] = { 1, GifByteType(count & 0xff), GifByteType((count >> 8) & 0xff) };
    check(EGifPutExtensionLeader(m_gif, APPLICATION_EXT_FUNC_CODE), "loop leader");
    check(EGifPutExtensionBlock(m_gif, 11, application), "loop name");
    check(EGifPutExtensionBlock(m_gif, 3, loop), "loop count");
    check(EGifPutExtensionTrailer(m_gif), "loop trailer");
}

void GifWriter::addControl(const GifImage &image)
{
    if (!image.control)
        return;
    GraphicsControlBlock block {};
    block.DisposalMode = image.disposal;
    block.UserInputFlag = false;
    block.DelayTime = image.delay;
    // A negative transparent index means none.
    block.TransparentColor = image.transparent < 0 ? NO_TRANSPARENT_COLOR : image.transparent;
    GifByteType bytes[4];
    const std::size_t length = EGifGCBToExtension(&block, bytes);
    check(EGifPutExtension(m_gif, GRAPHICS_EXT_FUNC_CODE, int(length), bytes), "control");
}

void GifWriter::writeRaw(const std::vector<std::uint8_t> &bytes)
{
    // giflib writes straight through writeBytes, so raw bytes fall in order.
    writeBytes(m_gif, bytes.data(), int(bytes.size()));
}

// Writes the image descriptor and data by hand, taking a ready LZW stream, so tests can emit
// streams giflib itself would not produce.
void GifWriter::addEncodedImage(
    const GifImage &image, int minCodeSize, const std::vector<std::uint8_t> &lzw)
{
    addControl(image);
    std::vector<std::uint8_t> bytes { ',' };
    // Each field is 16-bit little-endian: left 300 becomes 44, 1.
    for (int value : { image.left, image.top, image.width, image.height }) {
        bytes.push_back(std::uint8_t(value & 0xff));
        bytes.push_back(std::uint8_t((value >> 8) & 0xff));
    }
    // Smallest tableBits with size at most 2 << tableBits. Five colours: 2 << 1 is 4, too small,
    // so tableBits is 2 and 8 entries are written.
    int tableBits = 0;
    while (image.localColours.size() > (std::size_t(2) << tableBits))
        ++tableBits;
    bytes.push_back(std::uint8_t(
        (image.localColours.empty() ? 0 : 0x80 | tableBits) | (image.interlaced ? 0x40 : 0)));
    if (!image.localColours.empty())
        for (std::size_t i = 0; i < (std::size_t(2) << tableBits); ++i) {
            const Rgb c = i < image.localColours.size() ? image.localColours[i] : Rgb { 0, 0, 0 };
            bytes.insert(bytes.end(), c.begin(), c.end());
        }
    bytes.push_back(std::uint8_t(minCodeSize));
    // Splits the data into sub-blocks of at most 255 bytes: 600 bytes become 255, 255 and 90, then
    // the zero-length terminator.
    for (std::size_t at = 0; at < lzw.size(); at += 255) {
        const std::size_t count = std::min<std::size_t>(255, lzw.size() - at);
        bytes.push_back(std::uint8_t(count));
        bytes.insert(bytes.end(), lzw.begin() + long(at), lzw.begin() + long(at + count));
    }
    bytes.push_back(0);
    writeRaw(bytes);
}

std::vector<std::uint8_t> GifWriter::encodeLzw(
    const std::vector<std::uint8_t> &indices, int minCodeSize, const LzwOptions &options)
{
    constexpr int TableSize = 4096;
    // minCodeSize 2 gives clear code 4, end code 5, first free entry 6, and 3-bit codes.
    const int clearCode = 1 << minCodeSize;
    std::vector<std::uint8_t> out;
    std::uint32_t bits = 0;
    int bitCount = 0;
    int width = minCodeSize + 1;
    int next = clearCode + 2;
    int frozen = 0;
    std::map<std::pair<int, int>, int> table;
    // Packs codes least-significant bit first. At most 7 bits remain after a flush, plus at most
    // 12 new, so 32 bits suffice.
    const auto put = [&](int code) {
        bits |= std::uint32_t(code) << bitCount;
        bitCount += width;
        for (; bitCount >= 8; bitCount -= 8, bits >>= 8)
            out.push_back(std::uint8_t(bits & 0xff));
    };
    const auto clear = [&] {
        put(clearCode);
        table.clear();
        width = minCodeSize + 1;
        next = clearCode + 2;
        frozen = 0;
    };
    // The decoder defines each entry one code later than the encoder, and
    // widens its codes once the next entry it will define no longer fits.
    const auto define = [&](int prefix, int index) {
        if (next >= TableSize)
            return false;
        table[{ prefix, index }] = next++;
        // With width 3, defining entry 8 makes next 9, which exceeds 8, so codes become 4 bits.
        if (next > (1 << width) && width < 12)
            ++width;
        return true;
    };

    clear();
    if (!indices.empty()) {
        int current = indices[0];
        for (std::size_t i = 1; i < indices.size(); ++i) {
            const auto found = table.find({ current, indices[i] });
            if (found != table.end()) {
                current = found->second;
                continue;
            }
            put(current);
            // Once the table is full, a clear is sent at once unless deferredClear is set. Then
            // the full table keeps being used, cleared only after more than frozenCodes further
            // misses, or never if frozenCodes is negative.
            if (!define(current, indices[i])) {
                if (!options.deferredClear)
                    clear();
                else if (options.frozenCodes >= 0 && ++frozen > options.frozenCodes)
                    clear();
            }
            current = indices[i];
        }
        put(current);
        // Applies the widening the decoder performs after reading this last code, so the end code
        // goes out at the width it will read.
        if (next < TableSize && next + 1 > (1 << width) && width < 12)
            ++width;
    }
    if (options.endCode)
        put(clearCode + 1);
    // Flushes the remaining bits, zero-padded in the high bits.
    if (bitCount > 0)
        out.push_back(std::uint8_t(bits & 0xff));
    return out;
}

void GifWriter::addImage(const GifImage &image)
{
    addControl(image);
    ColorMapObject *map = makeMap(image.localColours);
    const int result = EGifPutImageDesc(
        m_gif, image.left, image.top, image.width, image.height, image.interlaced, map);
    GifFreeMapObject(map);
    check(result, "EGifPutImageDesc");

    // Rows go out in giflib's expected order. Interlaced, height 5 gives 0, 4, 2, 1, 3. indices
    // must be row-major width by height.
    std::vector<int> rows;
    if (image.interlaced) {
        const int start[] = { 0, 4, 2, 1 };
        const int step[] = { 8, 8, 4, 2 };
        for (int pass = 0; pass < 4; ++pass)
            for (int y = start[pass]; y < image.height; y += step[pass])
                rows.push_back(y);
    } else {
        for (int y = 0; y < image.height; ++y)
            rows.push_back(y);
    }
    std::vector<GifPixelType> line(std::size_t(image.width));
    for (int y : rows) {
        const std::uint8_t *row = image.indices.data() + std::size_t(y) * std::size_t(image.width);
        line.assign(row, row + image.width);
        check(EGifPutLine(m_gif, line.data(), image.width), "EGifPutLine");
    }
}

// Closing giflib writes the trailer. m_bytes stays empty when writing straight to a file.
const std::vector<std::uint8_t> &GifWriter::finish()
{
    if (m_gif) {
        int error = 0;
        EGifCloseFile(m_gif, &error);
        m_gif = nullptr;
    }
    if (m_file) {
        m_ok = std::fclose(m_file) == 0 && m_ok;
        m_file = nullptr;
    }
    return m_bytes;
}

// Returns false if the open, the write or the close fails.
bool GifWriter::save(const std::string &path)
{
    finish();
    std::FILE *file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    const bool written = std::fwrite(m_bytes.data(), 1, m_bytes.size(), file) == m_bytes.size();
    return std::fclose(file) == 0 && written;
}

std::vector<std::uint8_t> GifWriter::fill(int width, int height, std::uint8_t index)
{
    return std::vector<std::uint8_t>(std::size_t(width) * std::size_t(height), index);
}

// Builds a 4x4 red image in memory, then rewrites it with a comment extension between the global
// colour table and the image. 16 << 20 bytes becomes 65794 full 255-byte sub-blocks, since the
// count rounds up.
bool writeCommentedGif(const std::string &path, std::int64_t commentBytes)
{
    GifWriter writer(4, 4, { Rgb { 0, 0, 0 }, Rgb { 255, 0, 0 } });
    GifImage image;
    image.width = image.height = 4;
    image.indices = GifWriter::fill(4, 4, 1);
    writer.addImage(image);
    const std::vector<std::uint8_t> &gif = writer.finish();
    // The header, the screen and its two colours, then the comment.
    const std::size_t at = 6 + 7 + 6;
    std::FILE *file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    // Comment extension introducer and label.
    bool written = std::fwrite(gif.data(), 1, at, file) == at && std::fputs("\x21\xfe", file) >= 0;
    unsigned char block[256];
    block[0] = 255;
    std::memset(block + 1, 'c', 255);
    for (std::int64_t left = commentBytes; written && left > 0; left -= 255)
        written = std::fwrite(block, 1, sizeof block, file) == sizeof block;
    // fputc returns the byte written, here 0, on success.
    written = written && std::fputc(0, file) == 0
        && std::fwrite(gif.data() + at, 1, gif.size() - at, file) == gif.size() - at;
    return std::fclose(file) == 0 && written;
}

// Reads rchar, the bytes the calling thread has read so far. It gives -1 off Linux or when the
// file cannot be read or parsed.
std::int64_t threadBytesRead()
{
#ifdef __linux__
    std::FILE *io = std::fopen("/proc/thread-self/io", "r");
    if (!io)
        return -1;
    long long bytes = -1;
    if (std::fscanf(io, "rchar: %lld", &bytes) != 1)
        bytes = -1;
    std::fclose(io);
    return bytes;
#else
    return -1;
#endif
}

} // namespace vimbrel::testing
