// SPDX-License-Identifier: GPL-3.0-or-later

#include "GifPlayer.h"

#include <cstring>

namespace vimbrel {

GifPlayer::GifPlayer()
    : m_decoder(std::make_unique<GifDecoder>())
{
    m_decoder->setCancelFlag(&m_cancel);
}

GifPlayer::~GifPlayer()
{
    unload();
}

GifDecoder::Status GifPlayer::load(const std::string &path, Clock::time_point now)
{
    unload();
    if (m_preparer) {
        if (std::unique_ptr<GifDecoder> ready = m_preparer->take(path)) {
            m_decoder = std::move(ready);
            m_decoder->setCancelFlag(&m_cancel);
            // Prepared ones are held to a share of the budget; what is shown is not.
            m_decoder->limitCanvasArea(GifDecoder::MaxCanvasArea);
            return afterOpen(GifDecoder::Status::Ok, now);
        }
    }
    return afterOpen(m_decoder->open(path), now);
}

void GifPlayer::prepare(const std::vector<std::string> &paths)
{
    if (!m_preparer && paths.empty())
        return;
    if (!m_preparer)
        m_preparer = std::make_unique<GifPreparer>();
    m_preparer->prepare(paths);
}

GifDecoder::Status GifPlayer::afterOpen(GifDecoder::Status status, Clock::time_point now)
{
    if (status != GifDecoder::Status::Ok) {
        m_decoder->close();
        return status;
    }
    const std::size_t count = std::size_t(m_decoder->width()) * std::size_t(m_decoder->height());
    if (!m_frame.reset(count)) {
        m_decoder->close();
        return GifDecoder::Status::CanvasTooLarge;
    }
    std::memcpy(m_frame.data(), m_decoder->pixels(), count * sizeof(std::uint32_t));
    m_loaded = true;
    m_width = m_decoder->width();
    m_height = m_decoder->height();
    m_framesShown = 1;
    m_frameIndex = 0;
    m_delayMs = m_decoder->delayMs();
    m_loopCount = m_decoder->loopCount();
    m_due = now + std::chrono::milliseconds(m_delayMs);
    m_paused = false;

    m_passFrames = 1;
    m_passesLeft.reset();
    m_ahead = Ahead::Decoding;
    m_thread = std::thread([this] { run(); });
    return status;
}

void GifPlayer::unload()
{
    stopThread();
    m_decoder->close();
    m_loaded = false;
    m_width = m_height = 0;
    m_frame.release();
    m_framesShown = 0;
    m_frameIndex = 0;
    m_delayMs = 0;
    m_loopCount = GifDecoder::NoLoopExtension;
    m_ahead = Ahead::Finished;
    m_paused = false;
}

void GifPlayer::stopThread()
{
    if (!m_thread.joinable())
        return;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_quit = true;
    }
    m_cancel = true;
    m_wake.notify_all();
    m_thread.join();
    m_quit = false;
    m_cancel = false;
    m_wanted = false;
}

void GifPlayer::setReadyHandler(std::function<void()> handler)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_readyHandler = std::move(handler);
}

void GifPlayer::run()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_quit || m_ahead == Ahead::Decoding; });
        if (m_quit)
            return;
        lock.unlock();
        decodeAhead();
        lock.lock();
        if (m_quit)
            return;
        const bool finished = m_ahead == Ahead::Finished;
        if (m_wanted && m_readyHandler) {
            m_wanted = false;
            const std::function<void()> handler = m_readyHandler;
            lock.unlock();
            handler();
            lock.lock();
        }
        if (finished)
            return;
    }
}

// Runs on the decoding thread, the only one touching the decoder meanwhile;
// publishes its outcome under the lock.
void GifPlayer::decodeAhead()
{
    GifDecoder::Status status = m_decoder->decodeNext();
    if (status == GifDecoder::Status::EndOfStream) {
        if (!m_passesLeft) {
            const int loops = m_decoder->loopCount();
            m_passesLeft = loops == GifDecoder::NoLoopExtension ? 0 : loops == 0 ? -1 : loops;
        }
        // One frame has nothing to animate: no point reading it again.
        if (m_passFrames > 1 && *m_passesLeft != 0) {
            if (*m_passesLeft > 0)
                --*m_passesLeft;
            status = m_decoder->rewind();
            m_passFrames = 0;
        }
    }

    if (status == GifDecoder::Status::Ok) {
        ++m_passFrames;
        std::lock_guard<std::mutex> lock(m_mutex);
        m_aheadChanged = m_decoder->changedArea();
        m_aheadDelay = m_decoder->delayMs();
        m_aheadIndex = m_decoder->frameIndex();
        m_ahead = Ahead::Ready;
        return;
    }
    // Over: let go of the file and of the canvas.
    const int loops = m_decoder->loopCount();
    m_decoder->close();
    std::lock_guard<std::mutex> lock(m_mutex);
    m_loopCount = loops;
    m_ahead = Ahead::Finished;
}

int GifPlayer::loopCount() const
{
    // The decoding thread sets it when the animation ends.
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_loopCount;
}

bool GifPlayer::isAnimating() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_loaded && m_ahead != Ahead::Finished;
}

bool GifPlayer::advance(Clock::time_point now, GifRect *changedArea)
{
    if (changedArea)
        *changedArea = {};
    if (!m_loaded || m_paused || now < m_due)
        return false;
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_ahead == Ahead::Finished)
        return false;
    if (m_ahead == Ahead::Decoding) {
        m_wanted = true;
        return false;
    }

    const GifRect changed = m_aheadChanged;
    const std::uint32_t *source = m_decoder->pixels();
    for (int y = changed.y; y < changed.bottom(); ++y) {
        const std::size_t offset = std::size_t(y) * std::size_t(m_width) + std::size_t(changed.x);
        std::memcpy(m_frame.data() + offset, source + offset,
            std::size_t(changed.width) * sizeof(std::uint32_t));
    }
    m_frameIndex = m_aheadIndex;
    m_delayMs = m_aheadDelay;
    m_loopCount = m_decoder->loopCount();
    ++m_framesShown;

    // Late by more than a whole delay (a slow decode, a stalled loop): start
    // the schedule again from now rather than rushing through frames.
    const auto delay = std::chrono::milliseconds(m_delayMs);
    if (now - m_due > delay)
        m_due = now;
    m_due += delay;

    m_ahead = Ahead::Decoding;
    lock.unlock();
    m_wake.notify_one();
    if (changedArea)
        *changedArea = changed;
    return true;
}

void GifPlayer::pause(Clock::time_point now)
{
    if (m_paused)
        return;
    m_paused = true;
    m_pausedLeft = m_due > now ? m_due - now : Clock::duration::zero();
}

void GifPlayer::resume(Clock::time_point now)
{
    if (!m_paused)
        return;
    m_paused = false;
    m_due = now + m_pausedLeft;
}

} // namespace vimbrel
