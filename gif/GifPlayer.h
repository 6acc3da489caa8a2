// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "ByteBuffer.h"
#include "GifDecoder.h"
#include "GifPreparer.h"
#include "GifRect.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace vimbrel {

// A GIF's frames, one after another: a frame source with no clock of its
// own. Its load reads the header only (a prepared GIF comes with its first
// frame); from then on a thread of the player's owns the file and the
// decoder, and does all the work its owner asks for: the first frame, however
// far into the file it lies, the next frame (decoded ahead while the current one is shown),
// steps forward and back, the count of images in a pass. The owner's calls
// never wait for that thread: what is not ready at once is answered through
// the ready handler, after which the owner takes the answer.
//
// Memory: the shown frame, the decoder's canvas (one frame ahead), the area
// kept for "restore to previous" and one line of indices; plus the decoder's
// loop cache when the animation's pass fits it, and, once stepping began,
// marks for stepping back, kept compact, up to a canvas (and a mebibyte) in
// bytes held with the loop cache, when the area kept for "restore to
// previous" is small: less than four canvases in all.
//
// Loops replay the decoder's loop cache, or re-read the file from its start. A repeat count n plays
// n + 1 times, as browsers do; without a loop extension the animation plays once and stays on its
// last frame.
class GifPlayer
{
public:
    GifPlayer();
    ~GifPlayer();
    GifPlayer(const GifPlayer &) = delete;
    GifPlayer &operator=(const GifPlayer &) = delete;

    // Reads the header, which tells the size and whether the file can be
    // shown, and starts decoding the first frame aside (see takeFirst());
    // a GIF prepared ahead has its first frame on show at once.
    GifDecoder::Status load(const std::string &path);
    void unload();
    // Gets these files ready (first frames decoded on another thread, within
    // GifPreparer's budget), so that loading one of them next is quick.
    void prepare(const std::vector<std::string> &paths);
    bool isLoaded() const { return m_loaded; }
    // The decoder's loop cache, for the GIFs loaded from now on.
    void setLoopCacheBudget(std::size_t bytes) { m_decoder->setLoopCacheBudget(bytes); }

    int width() const { return m_width; }
    int height() const { return m_height; }
    // The frame on show, 0xAARRGGBB premultiplied, width() * height();
    // transparent until the first frame is taken. Read it again after each
    // frame taken: a whole new frame comes in other memory.
    const std::uint32_t *pixels() const { return m_frame.data(); }
    // Shown frames since load, and the index of the shown one in its pass.
    long long framesShown() const { return m_framesShown; }
    int frameIndex() const { return m_frameIndex; }
    int delayMs() const { return m_delayMs; }
    int loopCount() const;

    // False once the last frame of the last pass is on show.
    bool isAnimating() const;
    // Shows the first frame once decoded: true when it is on show (it may
    // have been since load), with the whole canvas in *changed when it came
    // now. While it is decoded, returns false and the ready handler tells
    // when it is ready; takeNext() and the steps wait for it.
    bool takeFirst(GifRect *changed);
    // Shows the next frame if it is decoded: returns true, with the pixels
    // that changed in *changed (none, for an image off the screen). When it
    // is still being decoded, returns false and the ready handler is called
    // as soon as it is.
    bool takeNext(GifRect *changed);

    // One frame forward (+1) or back (-1), after the steps asked for before.
    // Steps the same way in a row are folded: ten back are composed as one
    // step ten frames back. Forward takes the frame decoded ahead; it does
    // nothing past the last frame of the last pass. Back shows the frame's
    // mark, or composes the frame from the nearest mark below it (kept every
    // so many frames going forward, and at each frame a step back went
    // through, within the memory bound) or from the pass's start, replaying
    // the loop cache when it holds the pass, else reading the file; from the first
    // frame of a looping GIF it goes round to the last once a pass is known.
    // After a step back nothing is decoded ahead until asked for.
    void requestStep(int direction);
    // Steps asked for and not shown yet.
    bool stepsPending() const;
    // Shows what the steps asked for reached so far: true when the frame on
    // show changed, with the changed pixels in *changed. While steps are
    // pending the ready handler tells when there is more to take.
    bool takeSteps(GifRect *changed);
    // From now on, marks are kept for stepping back; plain playback keeps none.
    void keepMarks();

    // Images in a pass, off-screen ones included, once known: a whole pass
    // was decoded, or the file was counted (on the decoding thread, after
    // requestCount(); the ready handler tells when), and either holds more
    // than the index of the frame on show. 0 until then, and when nothing is
    // loaded.
    int frameCount() const;
    void requestCount();

    // Called from the decoding thread when something the owner asked for and
    // could not take at once is ready: a frame, a step, the count (or the
    // animation turned out to be over).
    void setReadyHandler(std::function<void()> handler);

private:
    // Idle: nothing decoded ahead, the decoder stands on the frame on show
    // until the next one is asked for. Composing: a step back being
    // composed; Composed: done, waiting to be taken. Opening: the first
    // frame being decoded after load; First: done, waiting to be taken.
    enum class Ahead { Opening, First, Decoding, Ready, Idle, Composing, Composed, Finished };
    // Bytes of marks kept beside the canvases playback holds anyway, in
    // halves of a canvas.
    static constexpr std::size_t MarkHalfCanvases = 2;
    static constexpr std::size_t MarkSpareBytes = std::size_t(1) << 20;
    // Images between marks until a pass's length is known.
    static constexpr int DefaultMarkSpacing = 8;

    GifDecoder::Status afterOpen(GifDecoder::Status status);
    GifDecoder::Status afterHeader();
    void startDecoding(Ahead first);
    void run();
    void decodeFirst();
    void decodeAhead();
    GifDecoder::Status rewind();
    void composeBack(int target);
    void countFile();
    void stopThread();
    // Shows the frame decoded ahead and lets the thread decode the next one;
    // called with m_mutex held and m_ahead Ready.
    GifRect takeAhead();
    // The decoder's whole canvas becomes the frame on show.
    void takeWholeCanvas();
    void takeComposed();
    // The frame `steps` back from the one on show, or -1 for none.
    int backTarget(int steps) const;
    static int markSpacing(int passLength);
    // Marks the image the decoder stands on, on its way to image `target`
    // from a mark at `floor` (-1: the pass's start).
    void keepMark(int target, int floor);
    bool composeFrame(int target);

    std::unique_ptr<GifDecoder> m_decoder; // the thread's while it runs
    std::unique_ptr<GifPreparer> m_preparer;
    std::thread m_thread;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::atomic<bool> m_cancel { false };
    bool m_quit = false;
    Ahead m_ahead = Ahead::Finished;
    bool m_wanted = false; // an answer the owner could not take at once
    std::function<void()> m_readyHandler;
    // Steps asked for, in order: positive forward, negative back; those the
    // same way in a row are added up.
    std::deque<int> m_steps;
    int m_composeTarget = -1;
    bool m_marking = false;
    bool m_countWanted = false;
    bool m_countAsked = false;

    // Filled by the thread with the frame ahead.
    GifRect m_aheadChanged;
    int m_aheadDelay = 0;
    int m_aheadIndex = 0;
    int m_passFrames = 0;
    // The file's start is read again at the next frame: it was being written
    // over at the end of the last pass.
    bool m_rewinding = false;
    // Further passes after the current one, -1 for ever; unknown until the
    // first pass ends, since the loop extension may come after the first image.
    std::optional<int> m_passesLeft;
    int m_passLength = 0; // once a whole pass was decoded
    int m_counted = 0; // images counted in the file, before that
    std::string m_path;
    // Points the decoder can go back to; the thread's, as the decoder is.
    std::deque<GifDecoder::Mark> m_marks;
    std::size_t m_lastMarkBytes = 0;

    bool m_loaded = false;
    int m_width = 0;
    int m_height = 0;
    PixelBuffer m_frame;
    long long m_framesShown = 0;
    int m_frameIndex = 0;
    int m_delayMs = 0;
    int m_loopCount = GifDecoder::NoLoopExtension;
};

} // namespace vimbrel
