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
    // Writes the trailer; the bytes are then complete.
    const std::vector<std::uint8_t> &finish();
    bool save(const std::string &path);
    bool ok() const { return m_ok; }

    static std::vector<std::uint8_t> fill(int width, int height, std::uint8_t index);

private:
    static int writeBytes(GifFileType *gif, const unsigned char *data, int size);
    void begin(int width, int height, const std::vector<Rgb> &globalColours);

    GifFileType *m_gif = nullptr;
    std::vector<std::uint8_t> m_bytes;
    std::FILE *m_file = nullptr;
    bool m_ok = true;
};

} // namespace vimbrel::testing
