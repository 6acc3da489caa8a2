// SPDX-License-Identifier: GPL-3.0-or-later

#include "GifPlayer.h"

#include <algorithm>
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
            m_path = path;
            return afterOpen(GifDecoder::Status::Ok, now);
        }
    }
    const GifDecoder::Status status = afterOpen(m_decoder->open(path), now);
    if (status == GifDecoder::Status::Ok)
        m_path = path;
    return status;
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
    m_passLength = 0;
    m_passesLeft.reset();
    m_ahead = Ahead::Decoding;
    startThread();
    return status;
}

void GifPlayer::startThread()
{
    m_thread = std::thread([this] { run(); });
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
    m_path.clear();
    m_counted = 0;
    std::deque<GifDecoder::Mark>().swap(m_marks);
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
    int passLength = 0;
    if (status == GifDecoder::Status::EndOfStream) {
        passLength = m_passFrames;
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
        const int index = m_decoder->frameIndex();
        if (index > 0 && index % markSpacing(passLength > 0 ? passLength : m_passLength) == 0)
            keepMark(index);
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (passLength > 0)
                m_passLength = passLength;
            m_aheadChanged = m_decoder->changedArea();
            m_aheadDelay = m_decoder->delayMs();
            m_aheadIndex = index;
            m_ahead = Ahead::Ready;
        }
        m_decoded.notify_all();
        return;
    }
    // Over: let go of the file and of the canvases.
    const int loops = m_decoder->loopCount();
    m_decoder->close();
    std::deque<GifDecoder::Mark>().swap(m_marks);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (passLength > 0)
            m_passLength = passLength;
        m_loopCount = loops;
        m_ahead = Ahead::Finished;
    }
    m_decoded.notify_all();
}

// About the square root of the pass apart: stepping back through a whole
// pass then decodes about that many images per step.
int GifPlayer::markSpacing(int passLength)
{
    int spacing = 2;
    while (spacing * spacing < passLength)
        ++spacing;
    return passLength > 0 ? spacing : DefaultMarkSpacing;
}

// The decoder stands on image `index`; a mark at or past it, or the lowest
// one when all are taken, gives way.
void GifPlayer::keepMark(int index)
{
    // Large areas kept for "restore to previous" already take the room.
    const std::size_t canvas = std::size_t(m_width) * std::size_t(m_height);
    if (m_decoder->savedPixels() > canvas / 4) {
        std::deque<GifDecoder::Mark>().swap(m_marks);
        return;
    }
    GifDecoder::Mark *slot = nullptr;
    for (GifDecoder::Mark &mark : m_marks) {
        if (mark.frameIndex >= index) {
            slot = &mark;
            break;
        }
    }
    if (!slot && m_marks.size() < std::size_t(MarkLimit))
        slot = &m_marks.emplace_back();
    if (!slot) {
        slot = &*std::min_element(m_marks.begin(), m_marks.end(),
            [](const GifDecoder::Mark &a, const GifDecoder::Mark &b) {
                return a.frameIndex < b.frameIndex;
            });
    }
    if (!m_decoder->setMark(*slot))
        slot->frameIndex = -1;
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
    if (m_ahead == Ahead::Idle) {
        m_ahead = Ahead::Decoding;
        m_wake.notify_one();
    }
    if (m_ahead == Ahead::Decoding) {
        m_wanted = true;
        return false;
    }
    const GifRect changed = takeAhead(lock);

    // Late by more than a whole delay (a slow decode, a stalled loop): start
    // the schedule again from now rather than rushing through frames.
    const auto delay = std::chrono::milliseconds(m_delayMs);
    if (now - m_due > delay)
        m_due = now;
    m_due += delay;
    if (changedArea)
        *changedArea = changed;
    return true;
}

GifRect GifPlayer::takeAhead(std::unique_lock<std::mutex> &lock)
{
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
    m_ahead = Ahead::Decoding;
    lock.unlock();
    m_wake.notify_one();
    return changed;
}

void GifPlayer::waitForAhead(std::unique_lock<std::mutex> &lock)
{
    m_decoded.wait(lock, [this] { return m_ahead != Ahead::Decoding; });
}

void GifPlayer::restartDelay(Clock::time_point now)
{
    const auto delay = std::chrono::milliseconds(m_delayMs);
    m_due = now + delay;
    m_pausedLeft = delay;
}

bool GifPlayer::stepForward(Clock::time_point now, GifRect *changedArea)
{
    if (changedArea)
        *changedArea = {};
    if (!m_loaded)
        return false;
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_ahead == Ahead::Idle) {
        m_ahead = Ahead::Decoding;
        m_wake.notify_one();
    }
    waitForAhead(lock);
    if (m_ahead != Ahead::Ready)
        return false;
    const GifRect changed = takeAhead(lock);
    restartDelay(now);
    if (changedArea)
        *changedArea = changed;
    return true;
}

bool GifPlayer::stepBack(Clock::time_point now, GifRect *changedArea)
{
    if (changedArea)
        *changedArea = {};
    if (!m_loaded)
        return false;
    std::unique_lock<std::mutex> lock(m_mutex);
    waitForAhead(lock);
    // From the first frame to the last of the pass before, once it is known.
    const bool loops = m_loopCount != GifDecoder::NoLoopExtension;
    const int target = m_frameIndex > 0 ? m_frameIndex - 1 : loops ? m_passLength - 1 : -1;
    if (target < 0 || target == m_frameIndex)
        return false;
    const bool over = m_ahead == Ahead::Finished;
    const int passLength = m_passLength;
    lock.unlock();
    // The thread waits for work, or is gone after the last pass: the decoder
    // is this thread's until m_ahead is Decoding again.
    if (over) {
        stopThread();
        m_marks.clear();
        if (m_decoder->open(m_path) != GifDecoder::Status::Ok) {
            m_decoder->close();
            return false;
        }
    }
    if (!composeFrame(target, passLength)) {
        // The file changed or broke since: the frame on show stays, as the last.
        m_decoder->close();
        std::deque<GifDecoder::Mark>().swap(m_marks);
        lock.lock();
        m_ahead = Ahead::Finished;
        return false;
    }
    std::memcpy(m_frame.data(), m_decoder->pixels(),
        std::size_t(m_width) * std::size_t(m_height) * sizeof(std::uint32_t));
    m_frameIndex = target;
    m_delayMs = m_decoder->delayMs();
    ++m_framesShown;
    m_passFrames = target + 1;
    lock.lock();
    // Nothing is decoded ahead: the next step may well go back again.
    m_ahead = Ahead::Idle;
    lock.unlock();
    if (!m_thread.joinable())
        startThread();
    restartDelay(now);
    if (changedArea)
        *changedArea = { 0, 0, m_width, m_height };
    return true;
}

// Brings the decoder to image `target` from the nearest mark below it (or
// the pass's start), marking the way down for the steps back to come.
bool GifPlayer::composeFrame(int target, int passLength)
{
    const GifDecoder::Mark *from = nullptr;
    for (const GifDecoder::Mark &mark : m_marks) {
        if (mark.frameIndex >= 0 && mark.frameIndex < target
            && (!from || mark.frameIndex > from->frameIndex))
            from = &mark;
    }
    if (m_decoder->goTo(from) != GifDecoder::Status::Ok)
        return false;
    const int spacing = markSpacing(passLength);
    for (int index = from ? from->frameIndex + 1 : 0; index <= target; ++index) {
        if (m_decoder->decodeNext() != GifDecoder::Status::Ok || m_decoder->frameIndex() != index)
            return false;
        if (index < target && target - index == spacing)
            keepMark(index);
    }
    return m_decoder->width() == m_width && m_decoder->height() == m_height;
}

int GifPlayer::frameCount()
{
    if (!m_loaded)
        return 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_passLength > 0)
            return m_passLength;
    }
    if (m_counted == 0)
        m_counted = GifDecoder::countImages(m_path);
    return std::max(m_counted, m_frameIndex + 1);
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
    // After a step back the next frame is not decoded yet.
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_ahead == Ahead::Idle) {
        m_ahead = Ahead::Decoding;
        m_wake.notify_one();
    }
}

} // namespace vimbrel
