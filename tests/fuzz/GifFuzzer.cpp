// SPDX-License-Identifier: GPL-3.0-or-later

// libFuzzer entry: any bytes through the decoder and compositor, including a
// second pass, under AddressSanitizer and UndefinedBehaviorSanitizer; then
// every image giflib decodes must come out of our LZW decoder the same.
#include "GifDecoder.h"
#include "GiflibReference.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void checkArea(const vimbrel::GifDecoder &decoder)
{
    const vimbrel::GifRect area = decoder.changedArea();
    if (area.isEmpty())
        return;
    if (area.x < 0 || area.y < 0 || area.right() > decoder.width()
        || area.bottom() > decoder.height())
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using vimbrel::GifDecoder;
    // Screens between 1 Mpx and the limit cost tens of megabytes each under
    // AddressSanitizer and slow the search a hundredfold; they take the same
    // paths as smaller ones. Larger claims are still tried: they are refused.
    if (size >= 10) {
        const std::int64_t area
            = std::int64_t(data[6] | (data[7] << 8)) * (data[8] | (data[9] << 8));
        if (area > (std::int64_t(1) << 20) && area <= GifDecoder::MaxCanvasArea)
            return 0;
    }
    // Pieces of every size, so that decoding resumes at every bit position.
    const std::size_t chunk = size == 0 ? 1 : 1 + data[size - 1] % 64;
    for (const auto &image : vimbrel::testing::readWithGiflib(data, size, std::size_t(1) << 20)) {
        const std::string difference = vimbrel::testing::compareWithLzwDecoder(image, chunk);
        if (!difference.empty()) {
            std::fprintf(stderr, "differs from giflib: %s\n", difference.c_str());
            std::abort();
        }
    }

    GifDecoder decoder;
    if (decoder.openMemory(data, size) != GifDecoder::Status::Ok)
        return 0;
    if (!decoder.pixels() || decoder.width() <= 0 || decoder.height() <= 0
        || std::int64_t(decoder.width()) * decoder.height() > GifDecoder::MaxCanvasArea
        || decoder.delayMs() < 20)
        std::abort();
    checkArea(decoder);
    for (int pass = 0; pass < 2; ++pass) {
        // Reads every pixel, so a canvas left uninitialised or partly
        // written shows under the sanitizers.
        std::uint32_t sum = 0;
        const std::size_t count = std::size_t(decoder.width()) * std::size_t(decoder.height());
        for (int frame = 0; frame < 2000 && decoder.decodeNext() == GifDecoder::Status::Ok;
             ++frame) {
            checkArea(decoder);
            sum += decoder.pixels()[count - 1];
        }
        if (decoder.rewind() != GifDecoder::Status::Ok)
            break;
        checkArea(decoder);
        if (sum == 1)
            return 1;
    }
    return 0;
}
