// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vimbrel::testing {

// One image of a GIF as giflib reads it: its LZW data and, when giflib
// decodes every pixel, the indices it gives, in the order they are stored.
struct ReferenceImage
{
    int codeSize = 0;
    std::size_t pixelCount = 0;
    std::vector<std::uint8_t> data; // the sub-blocks joined
    bool decoded = false;
    std::vector<std::uint8_t> indices;
};

// Every image giflib finds in the bytes, up to the first it cannot read.
// Images over maxPixels are listed with their data but not decoded.
std::vector<ReferenceImage> readWithGiflib(
    const std::uint8_t *bytes, std::size_t size, std::size_t maxPixels);

// Decodes the image with LzwDecoder, feeding it pieces of at most chunk
// bytes, and compares with giflib. Empty when they agree: the same indices,
// or, where the data holds a code no table could hold yet and giflib read on
// regardless, the same indices up to that code. Otherwise what differs.
// A true tolerated is set when that second case applied.
std::string compareWithLzwDecoder(
    const ReferenceImage &image, std::size_t chunk, bool *tolerated = nullptr);

} // namespace vimbrel::testing
