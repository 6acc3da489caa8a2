// SPDX-License-Identifier: GPL-3.0-or-later

// Decoding speed of the LZW image data alone, ours against giflib's, on the
// same GIFs in the same run: full frames of bands (compress well), of noise
// (fill the table again and again) and a first pass of the whole engine.
#include "BenchGifs.h"
#include "GifDecoder.h"
#include "GiflibReference.h"
#include "LzwDecoder.h"

#include <gif_lib.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

namespace {

// Where giflib's reader stands in a GIF held in memory; `bytes` is borrowed and must outlive the
// decoder that reads it through UserData.
struct Memory
{
    const std::vector<std::uint8_t> *bytes;
    std::size_t position = 0;
};

// giflib's input callback: copies at most `size` bytes and fewer near the end, returning the
// count. With 10 bytes left and a request for 256, it copies 10; after that it returns 0. A
// negative size copies nothing.
int readMemory(GifFileType *gif, GifByteType *data, int size)
{
    auto *memory = static_cast<Memory *>(gif->UserData);
    const std::size_t count
        = std::min(std::size_t(std::max(size, 0)), memory->bytes->size() - memory->position);
    std::memcpy(data, memory->bytes->data() + memory->position, count);
    memory->position += count;
    return int(count);
}

// The whole file as bytes, so that neither decoder's timing includes disk reads; a file that
// cannot be opened ends the run with status 2.
std::vector<std::uint8_t> readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
        std::exit(2);
    }
    const QByteArray bytes = file.readAll();
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

// Frames with no loop extension and no graphic control. Each index is its column divided by 4 plus
// 0 to 23 at random. At size 400, column 399 gives 99 to 122.
QString writeNoise(const QDir &dir, int size, int frames)
{
    using vimbrel::testing::GifImage;
    using vimbrel::testing::GifWriter;
    using vimbrel::testing::Rgb;
    const QString path = dir.filePath(QStringLiteral("noise-%1-%2.gif").arg(size).arg(frames));
    std::vector<Rgb> palette(256);
    for (int i = 0; i < 256; ++i)
        palette[std::size_t(i)]
            = Rgb { std::uint8_t(i), std::uint8_t(i / 2), std::uint8_t(255 - i) };
    GifWriter writer(BenchGifs::native(path), size, size, palette);
    GifImage image;
    image.width = image.height = size;
    image.indices.resize(std::size_t(size) * std::size_t(size));
    // A fixed seed writes the same noise on every run, so results stay comparable between runs.
    std::mt19937 random(5);
    for (int frame = 0; frame < frames; ++frame) {
        // Smooth noise: neighbours close in value, as in plasma or photos.
        for (std::size_t i = 0; i < image.indices.size(); ++i)
            image.indices[i] = std::uint8_t((i % std::size_t(size)) / 4 + random() % 24);
        writer.addImage(image);
    }
    return BenchGifs::finished(writer, path);
}

// Sorts the times and takes the middle one, the upper middle when `runs` is even; `runs` must be
// at least 1.
template <typename Run> double medianMs(int runs, Run run)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        run();
        times.push_back(BenchGifs::msSince(start));
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

void measure(const char *what, const QString &path, int runs)
{
    const std::vector<std::uint8_t> bytes = readFile(path);
    // Each image's LZW data, code size and pixel count, taken out once so that the timing below
    // covers decoding alone; the pixel total is what our decoder must match.
    const auto images = vimbrel::testing::readWithGiflib(bytes.data(), bytes.size(), 1u << 24);
    std::size_t pixels = 0;
    for (const auto &image : images)
        pixels += image.pixelCount;

    // giflib: every image's lines, which is all its LZW decoding costs.
    std::vector<GifByteType> line;
    // Every line of every image, with each extension's blocks read and dropped, so giflib does the
    // same LZW work as ours.
    const double giflibMs = medianMs(runs, [&] {
        Memory memory { &bytes };
        int error = 0;
        GifFileType *gif = DGifOpen(&memory, readMemory, &error);
        GifRecordType type;
        while (gif && DGifGetRecordType(gif, &type) != GIF_ERROR && type != TERMINATE_RECORD_TYPE) {
            if (type == EXTENSION_RECORD_TYPE) {
                int code;
                GifByteType *block;
                DGifGetExtension(gif, &code, &block);
                while (block)
                    DGifGetExtensionNext(gif, &block);
                continue;
            }
            DGifGetImageDesc(gif);
            const int width = gif->Image.Width;
            line.resize(std::size_t(width));
            for (int y = 0; y < gif->Image.Height; ++y)
                DGifGetLine(gif, line.data(), width);
            // Each image description is freed before the next, so memory does not grow with the
            // frame count.
            GifFreeSavedImages(gif);
            gif->ImageCount = 0;
        }
        DGifCloseFile(gif, &error);
    });

    vimbrel::LzwDecoder decoder;
    std::size_t decoded = 0;
    // The same LZW data fed to our decoder, with `decoded` reset per run so the check below sees a
    // single pass.
    const double oursMs = medianMs(runs, [&] {
        decoded = 0;
        for (const auto &image : images) {
            decoder.start(image.codeSize, image.pixelCount);
            decoder.decode(image.data.data(), image.data.size());
            decoded += decoder.decodedCount();
        }
    });
    // A short count would mean our time covers less work than giflib's, so the run stops with
    // status 1, apart from the setup failures' 2.
    if (decoded != pixels) {
        std::fprintf(stderr, "%s: decoded %zu of %zu pixels\n", what, decoded, pixels);
        std::exit(1);
    }

    // The whole engine's first pass: container, LZW and composing.
    vimbrel::GifDecoder engine;
    engine.setLoopCacheBudget(0);
    const double engineMs = medianMs(runs, [&] {
        // Reopening restarts at the first image on every run; decoding stops at the first status
        // other than Ok.
        engine.openMemory(bytes.data(), bytes.size());
        while (engine.decodeNext() == vimbrel::GifDecoder::Status::Ok) { }
    });

    // Mpx over milliseconds, times 1000, gives Mpx/s: 8 Mpx in 40 ms is 200 Mpx/s. A ratio above 1
    // means ours is faster.
    const double mpx = double(pixels) / 1e6;
    std::printf("%-28s %6.1f Mpx  giflib %8.2f ms (%6.1f Mpx/s)  ours %8.2f ms (%7.1f Mpx/s)  "
                "ratio giflib/ours %5.2f  engine pass %8.2f ms\n",
        what, mpx, giflibMs, mpx / giflibMs * 1e3, oursMs, mpx / oursMs * 1e3, giflibMs / oursMs,
        engineMs);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    std::printf("generating GIFs in %s (medians of 7 runs)\n", qPrintable(dir.path()));
    // 400x400 with 50 frames is 8 Mpx per run; the sprite case is mostly 100x100 images.
    measure("400x400, 50 frames, bands", BenchGifs::write(QDir(dir.path()), 400, 400, 50, 5), 7);
    measure(
        "1200x1200, 10 frames, bands", BenchGifs::write(QDir(dir.path()), 1200, 1200, 10, 4), 7);
    measure("400x400, 50 frames, noise", writeNoise(QDir(dir.path()), 400, 50), 7);
    measure("sprite 400x400, 100 frames", BenchGifs::writeSprite(QDir(dir.path()), 100, 5), 7);
    return 0;
}
