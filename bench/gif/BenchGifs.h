// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "GifWriter.h"

#include <QDir>
#include <QFile>
#include <QString>

#include <chrono>
#include <cstdio>
#include <string>

// GIFs for the benchmarks, written with giflib's encoder: full-canvas frames
// of 256 colours whose diagonal bands move from one frame to the next, so each
// frame is decoded in full and none compresses to nothing.
namespace BenchGifs {

inline std::string native(const QString &path)
{
    return QFile::encodeName(path).toStdString();
}

// A benchmark cannot measure anything without its GIF: stop at once.
template <typename Writer> QString finished(Writer &writer, const QString &path)
{
    writer.finish();
    if (!writer.ok()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        std::exit(2);
    }
    return path;
}

inline QString write(
    const QDir &dir, int width, int height, int frames, int delayHundredths, int disposal = 0)
{
    using vimbrel::testing::GifImage;
    using vimbrel::testing::GifWriter;
    using vimbrel::testing::Rgb;
    const QString path = dir.filePath(QStringLiteral("bench-%1x%2-%3-%4-%5.gif")
                                          .arg(width)
                                          .arg(height)
                                          .arg(frames)
                                          .arg(delayHundredths)
                                          .arg(disposal));
    std::vector<Rgb> palette(256);
    for (int i = 0; i < 256; ++i)
        palette[std::size_t(i)]
            = Rgb { std::uint8_t(i), std::uint8_t(255 - i), std::uint8_t(i * 7) };
    GifWriter writer(native(path), width, height, palette);
    writer.addLoop("NETSCAPE2.0", 0);
    GifImage image;
    image.width = width;
    image.height = height;
    image.control = true;
    image.delay = delayHundredths;
    image.disposal = disposal;
    image.indices.resize(std::size_t(width) * std::size_t(height));
    for (int frame = 0; frame < frames; ++frame) {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                image.indices[std::size_t(y) * std::size_t(width) + std::size_t(x)]
                    = std::uint8_t(((x + y + frame * 3) / 3) ^ (y / 16));
        writer.addImage(image);
    }
    return finished(writer, path);
}

// A full frame, then a square a quarter of the side wide moving over it in
// steps, each image its own pattern: a mark of such a GIF keeps a canvas.
inline QString writeMoving(const QDir &dir, int side, int frames, int delayHundredths)
{
    using vimbrel::testing::GifImage;
    using vimbrel::testing::GifWriter;
    using vimbrel::testing::Rgb;
    const QString path = dir.filePath(
        QStringLiteral("moving-%1-%2-%3.gif").arg(side).arg(frames).arg(delayHundredths));
    std::vector<Rgb> palette(256);
    for (int i = 0; i < 256; ++i)
        palette[std::size_t(i)]
            = Rgb { std::uint8_t(i), std::uint8_t(255 - i), std::uint8_t(i * 7) };
    GifWriter writer(native(path), side, side, palette);
    writer.addLoop("NETSCAPE2.0", 0);
    for (int frame = 0; frame < frames; ++frame) {
        GifImage image;
        const int size = frame == 0 ? side : side / 4;
        image.width = image.height = size;
        image.left = frame == 0 ? 0 : (frame * 97) % (side - size);
        image.top = frame == 0 ? 0 : (frame * 61) % (side - size);
        image.control = true;
        image.delay = delayHundredths;
        image.indices.resize(std::size_t(size) * std::size_t(size));
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                image.indices[std::size_t(y) * std::size_t(size) + std::size_t(x)]
                    = std::uint8_t(((x + y + frame * 3) / 3) ^ (y / 16));
        writer.addImage(image);
    }
    return finished(writer, path);
}

// A full first frame, then a 100x100 square that moves over it: the shape of
// most animated GIFs once an optimiser has cropped each frame to what changes.
inline QString writeSprite(const QDir &dir, int frames, int delayHundredths)
{
    using vimbrel::testing::GifImage;
    using vimbrel::testing::GifWriter;
    using vimbrel::testing::Rgb;
    const QString path
        = dir.filePath(QStringLiteral("sprite-%1-%2.gif").arg(frames).arg(delayHundredths));
    std::vector<Rgb> palette(256);
    for (int i = 0; i < 256; ++i)
        palette[std::size_t(i)]
            = Rgb { std::uint8_t(i), std::uint8_t(i * 3), std::uint8_t(255 - i) };
    GifWriter writer(native(path), 400, 400, palette);
    writer.addLoop("NETSCAPE2.0", 0);
    GifImage image;
    image.control = true;
    image.delay = delayHundredths;
    image.width = image.height = 400;
    image.indices.resize(400 * 400);
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 400; ++x)
            image.indices[std::size_t(y * 400 + x)] = std::uint8_t((x / 3) ^ (y / 5));
    writer.addImage(image);
    image.width = image.height = 100;
    image.indices.resize(100 * 100);
    for (int frame = 1; frame < frames; ++frame) {
        image.left = (frame * 7) % 300;
        image.top = (frame * 3) % 300;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 100; ++x)
                image.indices[std::size_t(y * 100 + x)] = std::uint8_t((x + y + frame) / 2);
        writer.addImage(image);
    }
    return finished(writer, path);
}

inline double msSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

} // namespace BenchGifs
