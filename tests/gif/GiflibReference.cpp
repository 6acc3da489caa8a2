// SPDX-License-Identifier: GPL-3.0-or-later

#include "GiflibReference.h"

#include "LzwDecoder.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>

namespace vimbrel::testing {

namespace {

    // Read cursor over a buffer the caller owns, passed to giflib as UserData; readMemory keeps
    // position between 0 and size.
    struct Memory
    {
        const std::uint8_t *bytes;
        std::size_t size;
        std::size_t position = 0;
    };

    // giflib's input callback: it copies at most what is left and returns the count, so it returns
    // short at the end of the buffer and 0 once the buffer is exhausted; a negative request counts
    // as 0. For example, with size 10, position 7 and a request for 5, it copies 3 and position
    // becomes 10.
    int readMemory(GifFileType *gif, GifByteType *data, int size)
    {
        auto *memory = static_cast<Memory *>(gif->UserData);
        const std::size_t count
            = std::min(std::size_t(std::max(size, 0)), memory->size - memory->position);
        std::memcpy(data, memory->bytes + memory->position, count);
        memory->position += count;
        return int(count);
    }

    // Consumes one extension block by block until giflib hands back a null block, so the next
    // record type is read from the right byte.
    bool skipExtension(GifFileType *gif)
    {
        int code = 0;
        GifByteType *block = nullptr;
        if (DGifGetExtension(gif, &code, &block) == GIF_ERROR)
            return false;
        while (block)
            if (DGifGetExtensionNext(gif, &block) == GIF_ERROR)
                return false;
        return true;
    }

    // Walks the images, handing each (after its descriptor) to readImage,
    // which returns false to stop.
    template <typename ReadImage>
    void walk(const std::uint8_t *bytes, std::size_t size, ReadImage readImage)
    {
        Memory memory { bytes, size };
        int error = 0;
        GifFileType *gif = DGifOpen(&memory, readMemory, &error);
        if (!gif)
            return;
        // Ends at the trailer or any unknown record, on a giflib error, or when readImage asks to
        // stop.
        for (;;) {
            GifRecordType type = UNDEFINED_RECORD_TYPE;
            if (DGifGetRecordType(gif, &type) == GIF_ERROR)
                break;
            if (type == EXTENSION_RECORD_TYPE) {
                if (!skipExtension(gif))
                    break;
                continue;
            }
            if (type != IMAGE_DESC_RECORD_TYPE || DGifGetImageDesc(gif) == GIF_ERROR)
                break;
            // Drops what giflib has saved of earlier descriptors so memory does not grow with the
            // image count; the callback reads gif->Image, not the saved list.
            GifFreeSavedImages(gif);
            gif->ImageCount = 0;
            if (!readImage(gif))
                break;
        }
        DGifCloseFile(gif, &error);
    }

    // Reads past an image's LZW sub-blocks without decoding them, so walk stays in step with the
    // records.
    bool skipData(GifFileType *gif)
    {
        int codeSize = 0;
        GifByteType *block = nullptr;
        if (DGifGetCode(gif, &codeSize, &block) == GIF_ERROR)
            return false;
        while (block)
            if (DGifGetCodeNext(gif, &block) == GIF_ERROR)
                return false;
        return true;
    }

} // namespace

std::vector<ReferenceImage> readWithGiflib(
    const std::uint8_t *bytes, std::size_t size, std::size_t maxPixels)
{
    // First the raw data of every image...
    std::vector<ReferenceImage> images;
    walk(bytes, size, [&images](GifFileType *gif) {
        ReferenceImage image;
        // Widened before multiplying: 65535 by 65535 would overflow int.
        image.pixelCount = std::size_t(gif->Image.Width) * std::size_t(gif->Image.Height);
        GifByteType *block = nullptr;
        if (DGifGetCode(gif, &image.codeSize, &block) == GIF_ERROR)
            return false;
        while (block) {
            // Each sub-block starts with its length byte, so a 255-byte block adds block[1] to
            // block[255].
            image.data.insert(image.data.end(), block + 1, block + 1 + block[0]);
            if (DGifGetCodeNext(gif, &block) == GIF_ERROR)
                return false;
        }
        images.push_back(std::move(image));
        return true;
    });

    // ...then the same images through giflib's own decoder, which stops at
    // the first one it cannot decode.
    std::size_t index = 0;
    // The second pass pairs images by position with the first; it stops if it meets more images
    // than the first pass listed.
    walk(bytes, size, [&images, &index, maxPixels](GifFileType *gif) {
        if (index >= images.size())
            return false;
        ReferenceImage &image = images[index++];
        const int width = gif->Image.Width;
        // Skipping keeps later images in step; these images keep decoded false and an empty
        // indices.
        if (image.pixelCount == 0 || image.pixelCount > maxPixels)
            return skipData(gif);
        image.indices.resize(image.pixelCount);
        // Rows in stored order, one DGifGetLine per row: a 10x3 image reads at 0, 10 and 20. A
        // width of 0 cannot loop forever, because it makes pixelCount 0 and the image is skipped
        // above.
        for (std::size_t at = 0; at < image.pixelCount; at += std::size_t(width))
            if (DGifGetLine(gif, image.indices.data() + at, width) == GIF_ERROR) {
                // A failed row leaves this image undecoded and stops the walk, so every later
                // image stays undecoded too.
                image.indices.clear();
                return false;
            }
        image.decoded = true;
        return true;
    });
    return images;
}

std::string compareWithLzwDecoder(const ReferenceImage &image, std::size_t chunk, bool *tolerated)
{
    // Cleared first so every early return reports false.
    if (tolerated)
        *tolerated = false;
    // With nothing from giflib to compare against, the image counts as agreeing.
    if (!image.decoded)
        return {};
    LzwDecoder decoder;
    if (!decoder.start(image.codeSize, image.pixelCount))
        return "code size " + std::to_string(image.codeSize) + " refused";
    // A chunk of 0 would never advance the loop.
    chunk = std::max<std::size_t>(chunk, 1);
    for (std::size_t at = 0; at < image.data.size(); at += chunk)
        decoder.decode(image.data.data() + at, std::min(chunk, image.data.size() - at));

    // Only the prefix the decoder produced is compared; a shorter output is judged by its state
    // below.
    const std::size_t count = decoder.decodedCount();
    const auto mismatch = std::mismatch(
        image.indices.begin(), image.indices.begin() + long(count), decoder.indices());
    if (mismatch.first != image.indices.begin() + long(count))
        return "index " + std::to_string(mismatch.first - image.indices.begin()) + " is "
            + std::to_string(*mismatch.second) + ", giflib gives "
            + std::to_string(*mismatch.first);
    if (decoder.state() == LzwDecoder::State::Complete)
        return {};
    // The agreeing prefix ends at a code the table cannot hold yet; giflib may have read on past
    // it, so the rest is not compared.
    if (decoder.state() == LzwDecoder::State::BadCode) {
        if (tolerated)
            *tolerated = true;
        return {};
    }
    // Any other state, such as data running out or an early end code, counts as a difference.
    return "stopped after " + std::to_string(count) + " of " + std::to_string(image.pixelCount)
        + " pixels (state " + std::to_string(int(decoder.state())) + ")";
}

} // namespace vimbrel::testing
