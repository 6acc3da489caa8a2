// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "ByteBuffer.h"
#include "GifDecoder.h"
#include "GifPreparer.h"
#include "GifRect.h"

#include <atomic>
#include <chrono>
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

// Plays a GIF: the first frame is decoded at load, then a thread decodes
// the next frame ahead while the current one is shown, so large frames keep
// their delays. The owner's event loop drives the timing: it calls advance()
// at nextDue(); each frame is due at the previous frame's due time plus its
// delay, on the steady clock, however late the owner wakes up.
//
// Memory: the shown frame, the decoder's canvas (one frame ahead), the area
// kept for "restore to previous" and one line of indices; plus the decoder's
// loop cache when the animation's pass fits it, and one mark for stepping
// back when the area kept for "restore to previous" is small: less than four
// canvases in all.
//
// Loops replay the decoder's loop cache, or re-read the file from its start. A repeat count n plays
// n + 1 times, as browsers do; without a loop extension the animation plays once and stays on its
// last frame.
class GifPlayer
{
public:
    using Clock = std::chrono::steady_clock;

    GifPlayer();
    ~GifPlayer();
    GifPlayer(const GifPlayer &) = delete;
    GifPlayer &operator=(const GifPlayer &) = delete;

    // Decodes the first frame; it is due at `now` and shows until now + its delay.
    GifDecoder::Status load(const std::string &path, Clock::time_point now = Clock::now());
    void unload();
    // Gets these files ready (first frames decoded on another thread, within
    // GifPreparer's budget), so that loading one of them next is quick.
    void prepare(const std::vector<std::string> &paths);
    bool isLoaded() const { return m_loaded; }
    // The decoder's loop cache, for the GIFs loaded from now on.
    void setLoopCacheBudget(std::size_t bytes) { m_decoder->setLoopCacheBudget(bytes); }

    int width() const { return m_width; }
    int height() const { return m_height; }
    // The frame on show, 0xAARRGGBB premultiplied, width() * height().
    const std::uint32_t *pixels() const { return m_frame.data(); }
    // Shown frames since load, and the index of the shown one in its pass.
    long long framesShown() const { return m_framesShown; }
    int frameIndex() const { return m_frameIndex; }
    int delayMs() const { return m_delayMs; }
    int loopCount() const;

    // False once the last frame of the last pass is on show.
    bool isAnimating() const;
    // When the next frame is due; meaningful while isAnimating().
    Clock::time_point nextDue() const { return m_due; }
    // Shows the next frame if it is due and decoded: returns true, with the
    // pixels that changed in *changed (none, for an image off the screen).
    // When the frame is due but still being decoded, returns false and the
    // ready handler is called as soon as it is.
    bool advance(Clock::time_point now = Clock::now(), GifRect *changed = nullptr);

    // Stops the clock while nobody looks; resume() shifts the schedule by the pause.
    void pause(Clock::time_point now = Clock::now());
    void resume(Clock::time_point now = Clock::now());
    bool isPaused() const { return m_paused; }

    // One frame either way at once, paused or not: the shown frame then stays
    // its whole delay from `now`. Forward waits for the frame being decoded;
    // it is false on the last frame of the last pass. Back composes the frame
    // before from the nearest mark below it (a canvas kept every so many
    // frames, within the memory bound) or from the pass's start, replaying
    // the loop cache when it holds the pass, else reading the file; from the
    // first frame of a looping GIF it goes to the last once a pass is known.
    // Nothing is then decoded ahead until asked for. Both put the changed
    // pixels in *changed.
    bool stepForward(Clock::time_point now = Clock::now(), GifRect *changed = nullptr);
    bool stepBack(Clock::time_point now = Clock::now(), GifRect *changed = nullptr);
    // Images in a pass, off-screen ones included; the file is counted the
    // first time it is asked for before a whole pass was decoded. 0 when
    // nothing is loaded.
    int frameCount();

    // Called from the decoding thread when a frame that advance() found late
    // is ready (or the animation turned out to be over).
    void setReadyHandler(std::function<void()> handler);

private:
    // Idle: nothing decoded ahead, the decoder stands on the frame on show
    // until the next one is asked for.
    enum class Ahead { Decoding, Ready, Idle, Finished };
    // Marks kept beside the canvases playback holds anyway: each is a canvas.
    static constexpr int MarkLimit = 1;
    // Images between marks until a pass's length is known.
    static constexpr int DefaultMarkSpacing = 8;

    GifDecoder::Status afterOpen(GifDecoder::Status status, Clock::time_point now);
    void run();
    void decodeAhead();
    void stopThread();
    void startThread();
    // Shows the frame decoded ahead and lets the thread decode the next one;
    // called with m_mutex held (released on return) and m_ahead Ready.
    GifRect takeAhead(std::unique_lock<std::mutex> &lock);
    void waitForAhead(std::unique_lock<std::mutex> &lock);
    void restartDelay(Clock::time_point now);
    static int markSpacing(int passLength);
    void keepMark(int index);
    bool composeFrame(int target, int passLength);

    std::unique_ptr<GifDecoder> m_decoder; // owned by the thread while m_ahead is Decoding
    std::unique_ptr<GifPreparer> m_preparer;
    std::thread m_thread;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_decoded; // m_ahead left Decoding
    std::atomic<bool> m_cancel { false };
    bool m_quit = false;
    Ahead m_ahead = Ahead::Finished;
    bool m_wanted = false; // advance() found the frame due and not ready
    std::function<void()> m_readyHandler;

    // Filled by the thread with the frame ahead.
    GifRect m_aheadChanged;
    int m_aheadDelay = 0;
    int m_aheadIndex = 0;
    int m_passFrames = 0;
    // Further passes after the current one, -1 for ever; unknown until the
    // first pass ends, since the loop extension may come after the first image.
    std::optional<int> m_passesLeft;
    int m_passLength = 0; // once a whole pass was decoded
    int m_counted = 0; // images counted in the file, before that
    std::string m_path;
    // Points the decoder can go back to; the decoder's owner's, as it is.
    std::deque<GifDecoder::Mark> m_marks;

    bool m_loaded = false;
    int m_width = 0;
    int m_height = 0;
    PixelBuffer m_frame;
    long long m_framesShown = 0;
    int m_frameIndex = 0;
    int m_delayMs = 0;
    int m_loopCount = GifDecoder::NoLoopExtension;
    Clock::time_point m_due;
    bool m_paused = false;
    Clock::duration m_pausedLeft {};
};

} // namespace vimbrel
