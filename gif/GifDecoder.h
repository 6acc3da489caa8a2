// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "ByteBuffer.h"
#include "GifLoopCache.h"
#include "GifRect.h"
#include "GifSource.h"
#include "LzwDecoder.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

struct GifFileType;

namespace vimbrel {

// Reads a GIF as a stream, one image at a time, and composes each image onto
// a canvas the size of the logical screen, as GIF89a describes: offsets
// clipped to the screen, local or global colour table, interlacing, the
// transparent index, and the four disposal methods (restore to background
// means transparent). A graphic control extension applies to the one image
// that follows it only.
//
// Damaged files are shown as browsers show them: once the header and the
// global colour table are read, the file plays. An image whose data stops
// short leaves the rest of its pixels as the canvas held them; data past its
// last pixel is ignored; a file with no image to show is its logical screen,
// transparent, for one frame.
//
// It holds the canvas, the part of it an image with "restore to previous"
// covers, and the current image's data and indices; and, while the first
// pass of an animation that loops fits the loop cache's budget, the indices
// of that pass, so that later passes are composed from memory instead of
// decoded again.
//
// Pixels are 0xAARRGGBB; alpha is 0 or 255 and a transparent pixel is 0, so
// the canvas is premultiplied and straight alike.
class GifDecoder
{
public:
    // Canvas area above which a file is refused before any large allocation:
    // 16 Mpx is 64 MiB per canvas, and playback holds two or three of them.
    // It limits the area, not a side: 65535x1 is fine.
    static constexpr std::int64_t MaxCanvasArea = std::int64_t(1) << 24;
    // Delay given to frames that ask for 0 or 1 hundredths, as browsers do.
    static constexpr int ShortDelayMs = 100;
    // No loop extension: the animation plays once.
    static constexpr int NoLoopExtension = -1;

    enum class Status {
        Ok,
        EndOfStream, // the trailer, or the file is cut or damaged past the last image shown
        CannotOpen,
        NotGif,
        EmptyCanvas,
        CanvasTooLarge,
        Cancelled,
    };

    GifDecoder();
    ~GifDecoder();
    GifDecoder(const GifDecoder &) = delete;
    GifDecoder &operator=(const GifDecoder &) = delete;

    // Reads the header and decodes the first image, if any, onto the canvas.
    Status open(const std::string &path);
    Status openMemory(const unsigned char *data, std::size_t size);
    // open() in two halves: the header and the global colour table, which
    // tell the size and whether the file can be shown at all (a few hundred
    // bytes read); then the first image, however far into the file it lies.
    // Another thread may run decodeFirst() once openHeader() returned Ok.
    Status openHeader(const std::string &path);
    Status decodeFirst();
    void close();
    bool isOpen() const;

    // Decodes the next image onto the canvas. Returns Ok, or EndOfStream once
    // no further complete image can be read; the canvas is then undefined
    // until rewind().
    Status decodeNext();
    // Starts the stream again from its first image (decoded onto a cleared
    // canvas): from the loop cache when it holds the whole pass.
    Status rewind();
    // A point of the pass to come back to without reading the file from its
    // start: the canvas as the image last composed left it, kept compact (a
    // run of equal pixels is one entry, and a canvas of at most 256 colours
    // takes a byte an entry), that image's disposal still to come, and where
    // the next image's records begin in the file.
    struct Mark
    {
        int frameIndex = -1; // the last image composed
        std::uint64_t offset = 0;
        int delayMs = 0;
        std::size_t pixels = 0; // the canvas's
        GifDisposal disposal = GifDisposal::Keep;
        GifRect area;
        std::vector<std::uint32_t> saved;
        std::vector<std::uint32_t> colours; // empty: each entry holds its pixel
        bool plain = false; // no entries: the pixels in turn
        // Nothing kept: the image covers the whole canvas, opaque, so reading
        // it again from `offset`, where its records begin, composes it.
        bool reread = false;
        // Entries, cut in blocks so that none is copied as it grows.
        std::vector<std::vector<std::uint8_t>> blocks;
        // What the mark holds, in bytes.
        std::size_t bytes() const;
    };
    // Keeps the present point in `mark`, replacing what it held; false when
    // the stream cannot come back here (nothing open, or the file ended inside
    // the image), or out of memory.
    bool setMark(Mark &mark) const;
    // Goes back to `mark`, set since this file was opened, or to the start of
    // the pass when null: the canvas shows the mark's image again, and the
    // next decodeNext() gives the image after it.
    // From the loop cache when it holds the whole pass; a pass being recorded
    // forgets what it recorded past the mark.
    Status goTo(const Mark *mark);
    // Whether the last image drew every pixel of the canvas, opaque, and
    // keeps nothing for "restore to previous": its mark then holds no canvas.
    bool lastImageCoversCanvas() const { return m_lastCovers; }
    // The area held for the last image's "restore to previous", in pixels.
    std::size_t savedPixels() const { return m_saved.size(); }
    // True while the frames come from the loop cache.
    bool isReplaying() const { return m_replaying; }
    // The file holds nothing readable past the canvas: no image was read
    // from it, or the last one was cut short.
    bool sourceEnded() const { return m_sourceEnded; }
    const GifLoopCache &loopCache() const { return m_cache; }
    // Takes effect at the next open().
    void setLoopCacheBudget(std::size_t bytes) { m_cacheBudget = bytes; }

    // Refuses, before allocating, a logical screen above `area` pixels (and
    // always one above MaxCanvasArea). Takes effect at the next open().
    void limitCanvasArea(std::int64_t area) { m_areaLimit = std::min(area, MaxCanvasArea); }
    // Whether the open file is the one now at `path`, unchanged.
    bool isReading(const std::string &path) const { return m_source.isSameFile(path); }

    // Checked between lines; lets another thread abandon a long decode.
    void setCancelFlag(const std::atomic<bool> *cancel) { m_cancel = cancel; }

    int width() const { return m_width; }
    int height() const { return m_height; }
    // Null when nothing is open.
    const std::uint32_t *pixels() const { return m_handedOver ? m_handedOver : m_canvas.data(); }
    // Gives the canvas to `other`, a buffer of its size, and takes `other`'s
    // memory in exchange, instead of a copy; false, and nothing done, when
    // the sizes differ. The canvas then stands in `other`, which must hold
    // still until the next decodeNext(), goTo(), rewind() or close() is
    // over: pixels() reads it there, and the next image copies it back only
    // when it does not cover the whole canvas, opaque.
    bool exchangeCanvas(PixelBuffer &other);
    // Index of the last decoded image within the current pass.
    int frameIndex() const { return m_frameIndex; }
    // Delay of the last decoded image in milliseconds, short delays raised.
    int delayMs() const { return m_delayMs; }
    // Pixels the last decodeNext() or rewind() may have changed.
    GifRect changedArea() const { return m_changed; }
    // NETSCAPE2.0 or ANIMEXTS1.0 repeat count (0: forever) or NoLoopExtension.
    int loopCount() const { return m_loopCount; }

    static const char *statusText(Status status);
    // Images a pass of the file at `path` shows, counted without decoding
    // them (at least 1 for a GIF, as one with none shows its screen); 0 when
    // it cannot be read, or once `cancel` is set.
    static int countImages(const std::string &path, const std::atomic<bool> *cancel = nullptr);

private:
    using Disposal = GifDisposal;
    enum class DataRead { Complete, Cut, Cancelled };

    // giflib's input: the source, noting what giflib asked for and got.
    static int readInput(GifFileType *gif, unsigned char *data, int size);
    int wideCodeSizeRead(std::uint64_t descriptorAt) const;
    // Reads a source just opened up to its first frame, recording the pass
    // afresh; closes it on failure.
    Status startFirstPass();
    Status start();
    // The header and the global colour table, and the canvas; then the
    // records up to the first image.
    Status startHeader();
    Status startImages();
    Status streamNext();
    Status replayNext();
    Status readImage();
    Status skipImage(bool first);
    std::int64_t pixelsNeeded() const;
    void saveForPrevious(const GifRect &area);
    void endImage(Disposal disposal, const GifRect &area, int delayMs);
    bool readExtension();
    // Reads the image's LZW data, joined into m_data when keep is set.
    DataRead readImageData(bool keep);
    void composeImage(const GifRect &image, const GifRect &visible, bool interlaced,
        const std::uint32_t *palette, int transparent);
    void disposePrevious();
    void dispose(Disposal disposal, const GifRect &area);
    // Before an image is composed: the canvas handed over comes back, with
    // the disposal that waited for it, unless the image covers it all.
    void takeCanvasBack(bool covered);
    void forgetHandedOver();
    bool cancelled() const;

    // The image descriptor after its separator: position, size, flags.
    static constexpr std::uint64_t DescriptorBytes = 9;

    GifSource m_source;
    GifFileType *m_gif = nullptr;
    // What giflib read since the stream's start, and its last request.
    std::uint64_t m_bytesRead = 0;
    int m_lastReadSize = 0;
    std::uint8_t m_lastByte = 0;
    const std::atomic<bool> *m_cancel = nullptr;

    int m_width = 0;
    int m_height = 0;
    PixelBuffer m_canvas;
    // Where the canvas stands since exchangeCanvas(): m_canvas holds an
    // earlier frame meanwhile, and the last image's disposal waits.
    const std::uint32_t *m_handedOver = nullptr;
    Disposal m_waitingDisposal = Disposal::Keep;
    GifRect m_waitingArea;
    std::vector<std::uint32_t> m_saved; // what the last image covered, for "restore to previous"
    std::vector<std::uint8_t> m_data; // the current image's LZW data
    int m_codeSize = 0;
    LzwDecoder m_lzw;
    // The file ended inside an image: nothing more to read this pass.
    bool m_sourceEnded = false;

    // From the graphic control extension waiting for the next image.
    bool m_hasControl = false;
    int m_controlDelay = 0;
    int m_controlTransparent = -1;
    Disposal m_controlDisposal = Disposal::Keep;

    // The image last composed, whose disposal runs before the next one.
    Disposal m_lastDisposal = Disposal::Keep;
    GifRect m_lastArea;

    // Where the first record after the header and the global colour table is.
    std::uint64_t m_firstRecordAt = 0;
    int m_frameIndex = -1;
    bool m_lastCovers = false;
    std::uint64_t m_imageAt = 0; // where the last image's records began
    int m_delayMs = ShortDelayMs;
    GifRect m_changed;
    int m_loopCount = NoLoopExtension;
    bool m_loopSeen = false;

    std::int64_t m_areaLimit = MaxCanvasArea;
    std::size_t m_cacheBudget = GifLoopCache::DefaultBudget;
    GifLoopCache m_cache;
    bool m_replaying = false;
    std::size_t m_replayNext = 0;
};

} // namespace vimbrel
