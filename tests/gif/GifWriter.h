// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

struct GifFileType;

namespace vimbrel::testing {

using Rgb = std::array<std::uint8_t, 3>;

// One image of a GIF being written: indices row by row, top to bottom (the
// writer reorders them when interlaced).
struct GifImage
{
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> indices;
    std::vector<Rgb> localColours; // none: the global table applies
    bool interlaced = false;
    // The graphic control extension before the image, if any.
    bool control = false;
    int delay = 0; // hundredths of a second
    int transparent = -1;
    int disposal = 0;
};

// How encodeLzw() writes its codes; the defaults give what any encoder writes.
struct LzwOptions
{
    // Go on coding with a full table instead of clearing it.
    bool deferredClear = false;
    // With deferredClear: codes written with the full table before a clear
    // code after all (-1: never).
    int frozenCodes = -1;
    bool endCode = true;
};

// Writes GIFs with giflib's encoder, one image at a time, to a file or to
// memory, so fixtures and benchmark files of any size need one frame of memory.
class GifWriter
{
public:
    // In memory; finish() gives the bytes.
    GifWriter(int width, int height, std::vector<Rgb> globalColours);
    // Straight to a file, for files too large to keep.
    GifWriter(const std::string &path, int width, int height, std::vector<Rgb> globalColours);
    ~GifWriter();
    GifWriter(const GifWriter &) = delete;
    GifWriter &operator=(const GifWriter &) = delete;

    // "NETSCAPE2.0" or "ANIMEXTS1.0"; count 0 loops forever.
    void addLoop(const char *application, int count);
    void addImage(const GifImage &image);
    // An image whose LZW data is given as it stands, whatever pixel count it
    // codes (image.indices is not used).
    void addEncodedImage(
        const GifImage &image, int minCodeSize, const std::vector<std::uint8_t> &lzw);
    // Writes the trailer; the bytes are then complete.
    const std::vector<std::uint8_t> &finish();
    bool save(const std::string &path);
    bool ok() const { return m_ok; }

    static std::vector<std::uint8_t> fill(int width, int height, std::uint8_t index);
    // LZW data for the indices, without the sub-block framing.
    static std::vector<std::uint8_t> encodeLzw(
        const std::vector<std::uint8_t> &indices, int minCodeSize, const LzwOptions &options = {});

private:
    static int writeBytes(GifFileType *gif, const unsigned char *data, int size);
    void writeRaw(const std::vector<std::uint8_t> &bytes);
    void addControl(const GifImage &image);
    void begin(int width, int height, const std::vector<Rgb> &globalColours);

    GifFileType *m_gif = nullptr;
    std::vector<std::uint8_t> m_bytes;
    std::FILE *m_file = nullptr;
    bool m_ok = true;
};

// A 4x4 red GIF whose one image follows a comment of `commentBytes` bytes,
// written straight to `path`.
bool writeCommentedGif(const std::string &path, std::int64_t commentBytes);

// Bytes the calling thread has read from files so far; -1 where the system
// does not tell (Linux alone does, per thread).
std::int64_t threadBytesRead();

} // namespace vimbrel::testing
