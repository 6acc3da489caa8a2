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

GifDecoder::Status GifPlayer::load(const std::string &path)
{
    unload();
    // One being prepared is not waited for: opening it here is no slower.
    if (m_preparer) {
        if (std::unique_ptr<GifDecoder> ready = m_preparer->takeReady(path)) {
            m_decoder = std::move(ready);
            m_decoder->setCancelFlag(&m_cancel);
            // Prepared ones are held to a share of the budget; what is shown is not.
            m_decoder->limitCanvasArea(GifDecoder::MaxCanvasArea);
            m_path = path;
            return afterOpen(GifDecoder::Status::Ok);
        }
    }
    m_path = path;
    const GifDecoder::Status status = m_decoder->openHeader(path);
    if (status == GifDecoder::Status::Ok)
        return afterHeader();
    m_decoder->close();
    m_path.clear();
    return status;
}

GifDecoder::Status GifPlayer::afterHeader()
{
    const std::size_t count = std::size_t(m_decoder->width()) * std::size_t(m_decoder->height());
    // A fresh buffer: nothing of the GIF shown before, transparent until the
    // first frame comes.
    const GifDecoder::Status status
        = m_frame.reset(count) ? GifDecoder::Status::Ok : GifDecoder::Status::CanvasTooLarge;
    if (status != GifDecoder::Status::Ok) {
        m_decoder->close();
        m_path.clear();
        return status;
    }
    m_loaded = true;
    m_width = m_decoder->width();
    m_height = m_decoder->height();
    m_framesShown = 0;
    m_frameIndex = 0;
    m_delayMs = 0;
    m_loopCount = GifDecoder::NoLoopExtension;
    startDecoding(Ahead::Opening);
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

GifDecoder::Status GifPlayer::afterOpen(GifDecoder::Status status)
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
    takeWholeCanvas();
    m_loaded = true;
    m_width = m_decoder->width();
    m_height = m_decoder->height();
    m_framesShown = 1;
    m_frameIndex = 0;
    m_delayMs = m_decoder->delayMs();
    m_loopCount = m_decoder->loopCount();
    startDecoding(Ahead::Decoding);
    return status;
}

// A new pass starts on the decoding thread, from the first image whether it
// is still to decode or already on show.
void GifPlayer::startDecoding(Ahead first)
{
    m_passFrames = 1;
    m_passLength = 0;
    m_passesLeft.reset();
    m_rewinding = false;
    m_ahead = first;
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
    m_path.clear();
    m_counted = 0;
    m_countWanted = m_countAsked = false;
    m_marking = false;
    m_steps.clear();
    std::deque<GifDecoder::Mark>().swap(m_marks);
    m_lastMarkBytes = 0;
}

void GifPlayer::stopThread()
{
    if (!m_thread.joinable())
        return;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_quit = true;
    }
    // Whatever the thread reads or decodes stops at the next line.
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
        m_wake.wait(lock, [this] {
            return m_quit || m_countWanted || m_ahead == Ahead::Opening
                || m_ahead == Ahead::Decoding || m_ahead == Ahead::Composing;
        });
        if (m_quit)
            return;
        // The first frame before all: the view is empty until it comes. Then
        // the count: asked for by a label waiting for it, and short beside a
        // frame of a large GIF.
        if (m_ahead == Ahead::Opening) {
            lock.unlock();
            decodeFirst();
            lock.lock();
        } else if (m_countWanted) {
            m_countWanted = false;
            lock.unlock();
            countFile();
            lock.lock();
        } else if (m_ahead == Ahead::Composing) {
            const int target = m_composeTarget;
            lock.unlock();
            composeBack(target);
            lock.lock();
        } else {
            lock.unlock();
            decodeAhead();
            lock.lock();
        }
        if (m_quit)
            return;
        if (m_wanted && m_readyHandler) {
            m_wanted = false;
            const std::function<void()> handler = m_readyHandler;
            lock.unlock();
            handler();
            lock.lock();
        }
    }
}

// Runs on the decoding thread: the records up to the first image may be
// long (a comment of hundreds of megabytes).
void GifPlayer::decodeFirst()
{
    const GifDecoder::Status status = m_decoder->decodeFirst();
    std::lock_guard<std::mutex> lock(m_mutex);
    if (status != GifDecoder::Status::Ok) {
        // Only cancelled by unload: nothing is shown.
        m_ahead = Ahead::Finished;
        return;
    }
    m_aheadChanged = { 0, 0, m_width, m_height };
    m_aheadDelay = m_decoder->delayMs();
    m_aheadIndex = 0;
    m_ahead = Ahead::First;
}

// Runs on the decoding thread, the only one touching the decoder meanwhile;
// publishes its outcome under the lock.
void GifPlayer::decodeAhead()
{
    GifDecoder::Status status = GifDecoder::Status::EndOfStream;
    int passLength = 0;
    bool rewound = m_rewinding;
    if (m_rewinding) {
        status = rewind();
    } else {
        status = m_decoder->decodeNext();
    }
    if (!rewound && status == GifDecoder::Status::EndOfStream) {
        passLength = m_passFrames;
        // A pass after the first that ends at once: the file was written
        // over since the last one (its header there, no image yet).
        const bool writtenOver = m_passesLeft && m_passFrames <= 1;
        if (!m_passesLeft) {
            const int loops = m_decoder->loopCount();
            m_passesLeft = loops == GifDecoder::NoLoopExtension ? 0 : loops == 0 ? -1 : loops;
        }
        // One frame has nothing to animate: no point reading it again.
        if (!writtenOver && m_passFrames > 1 && *m_passesLeft != 0) {
            if (*m_passesLeft > 0)
                --*m_passesLeft;
            rewound = true;
            status = rewind();
            m_passFrames = 0;
        } else if (writtenOver) {
            rewound = true;
            m_passFrames = 0;
        }
    }
    if (rewound && status != GifDecoder::Status::Ok) {
        // Another program is writing the file over in place, and its start is
        // not yet the GIF on show: the frame on show stays its delay again,
        // and the start is read anew then, until it is whole. The pass just
        // read may have been cut by the writing: no count is told from it.
        // The report of the change loads the file again as a whole.
        m_rewinding = true;
        std::deque<GifDecoder::Mark>().swap(m_marks);
        std::lock_guard<std::mutex> lock(m_mutex);
        m_passLength = 0;
        m_counted = 0;
        m_aheadChanged = {};
        m_ahead = Ahead::Ready;
        return;
    }
    m_rewinding = false;

    if (status == GifDecoder::Status::Ok) {
        ++m_passFrames;
        const int index = m_decoder->frameIndex();
        bool marking;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            marking = m_marking;
        }
        // An image covering the canvas is marked at no cost: each one is.
        if (marking && index > 0
            && (m_decoder->lastImageCoversCanvas()
                || index % markSpacing(passLength > 0 ? passLength : m_passLength) == 0))
            keepMark(index, -1);
        std::lock_guard<std::mutex> lock(m_mutex);
        if (passLength > 0)
            m_passLength = passLength;
        m_aheadChanged = m_decoder->changedArea();
        m_aheadDelay = m_decoder->delayMs();
        m_aheadIndex = index;
        m_ahead = Ahead::Ready;
        return;
    }
    // Over: let go of the file and of the canvases. A step back opens the
    // file again.
    const int loops = m_decoder->loopCount();
    m_decoder->close();
    std::deque<GifDecoder::Mark>().swap(m_marks);
    std::lock_guard<std::mutex> lock(m_mutex);
    if (passLength > 0)
        m_passLength = passLength;
    m_loopCount = loops;
    m_ahead = Ahead::Finished;
}

// Runs on the decoding thread: the decoder back on the first image, on a
// canvas the size of the one on show.
GifDecoder::Status GifPlayer::rewind()
{
    const GifDecoder::Status status = m_decoder->rewind();
    if (status != GifDecoder::Status::Ok)
        return status;
    // A start read from a file being written may end inside its first image.
    const bool whole = m_decoder->isReplaying() || !m_decoder->sourceEnded();
    return whole && m_decoder->width() == m_width && m_decoder->height() == m_height
        ? status
        : GifDecoder::Status::EndOfStream;
}

// Runs on the decoding thread: brings the decoder to image `target`, opening
// the file again when the animation was over.
void GifPlayer::composeBack(int target)
{
    bool composed = true;
    if (!m_decoder->isOpen()) {
        m_marks.clear();
        composed = m_decoder->open(m_path) == GifDecoder::Status::Ok;
    }
    composed = composed && composeFrame(target);
    if (!composed) {
        // The file changed or broke since: the frame on show stays, as the last.
        m_decoder->close();
        std::deque<GifDecoder::Mark>().swap(m_marks);
        std::lock_guard<std::mutex> lock(m_mutex);
        m_ahead = Ahead::Finished;
        return;
    }
    m_passFrames = target + 1;
    m_rewinding = false;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_aheadIndex = target;
    m_aheadDelay = m_decoder->delayMs();
    m_ahead = Ahead::Composed;
}

void GifPlayer::countFile()
{
    const int counted = GifDecoder::countImages(m_path, &m_cancel);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_counted = counted;
    m_wanted = true;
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

// Marks past the target give way first, the highest first; then the lowest
// above `floor`. Going back, the floor is the mark the replay started from:
// it and those below are the way further down.
void GifPlayer::keepMark(int target, int floor)
{
    const int index = m_decoder->frameIndex();
    const std::size_t canvas = std::size_t(m_width) * std::size_t(m_height);
    // Large areas kept for "restore to previous" already take the room.
    if (m_decoder->savedPixels() > canvas / 4) {
        std::deque<GifDecoder::Mark>().swap(m_marks);
        return;
    }
    std::size_t held = 0;
    for (const GifDecoder::Mark &mark : m_marks) {
        if (mark.frameIndex == index)
            return;
        held += mark.bytes();
    }
    // The loop cache takes its share of the same room; marks read again,
    // a few dozen bytes each, have a little more whatever it takes.
    const std::size_t room = canvas * sizeof(std::uint32_t) * MarkHalfCanvases / 2;
    const std::size_t cached = m_decoder->loopCache().bytes();
    const std::size_t budget = (room > cached ? room - cached : 0) + MarkSpareBytes;
    // Room is made before the mark is, so that both are never held at once
    // past the budget: as much as the last mark took, a canvas at first.
    const auto makeRoom = [&](std::size_t needed) {
        while (held + needed > budget && !m_marks.empty()) {
            auto victim = std::max_element(m_marks.begin(), m_marks.end(),
                [](const GifDecoder::Mark &a, const GifDecoder::Mark &b) {
                    return a.frameIndex < b.frameIndex;
                });
            if (victim->frameIndex <= target) {
                // The lowest above the floor: the marks nearest the target stay.
                victim = m_marks.end();
                for (auto mark = m_marks.begin(); mark != m_marks.end(); ++mark) {
                    if (mark->frameIndex > floor
                        && (victim == m_marks.end() || mark->frameIndex < victim->frameIndex))
                        victim = mark;
                }
                if (victim == m_marks.end())
                    return false;
            }
            held -= victim->bytes();
            m_marks.erase(victim);
        }
        return held + needed <= budget;
    };
    const std::size_t expected = m_decoder->lastImageCoversCanvas() ? sizeof(GifDecoder::Mark)
        : m_lastMarkBytes > 0                                       ? m_lastMarkBytes
                              : canvas * sizeof(std::uint32_t);
    if (!makeRoom(expected))
        return;
    GifDecoder::Mark mark;
    if (!m_decoder->setMark(mark))
        return;
    if (!mark.reread)
        m_lastMarkBytes = mark.bytes();
    if (makeRoom(mark.bytes()))
        m_marks.push_back(std::move(mark));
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

bool GifPlayer::takeFirst(GifRect *changed)
{
    *changed = {};
    if (!m_loaded)
        return false;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_ahead == Ahead::Opening) {
        m_wanted = true;
        return false;
    }
    if (m_ahead == Ahead::First) {
        *changed = takeAhead();
        return true;
    }
    return m_framesShown > 0;
}

bool GifPlayer::takeNext(GifRect *changed)
{
    *changed = {};
    if (!m_loaded)
        return false;
    std::lock_guard<std::mutex> lock(m_mutex);
    switch (m_ahead) {
    case Ahead::Opening:
    case Ahead::First:
        if (m_ahead == Ahead::Opening)
            m_wanted = true;
        return false;
    case Ahead::Ready:
        *changed = takeAhead();
        return true;
    case Ahead::Idle:
        m_ahead = Ahead::Decoding;
        m_wake.notify_one();
        [[fallthrough]];
    case Ahead::Decoding:
    case Ahead::Composing:
        m_wanted = true;
        return false;
    case Ahead::Composed:
    case Ahead::Finished:
        return false;
    }
    return false;
}

GifRect GifPlayer::takeAhead()
{
    // The thread waits for work: the decoder's canvas holds still.
    const GifRect changed = m_aheadChanged;
    if (changed == GifRect { 0, 0, m_width, m_height }) {
        takeWholeCanvas();
    } else {
        const std::uint32_t *source = m_decoder->pixels();
        for (int y = changed.y; y < changed.bottom(); ++y) {
            const std::size_t offset
                = std::size_t(y) * std::size_t(m_width) + std::size_t(changed.x);
            std::memcpy(m_frame.data() + offset, source + offset,
                std::size_t(changed.width) * sizeof(std::uint32_t));
        }
    }
    m_frameIndex = m_aheadIndex;
    m_delayMs = m_aheadDelay;
    m_loopCount = m_decoder->loopCount();
    ++m_framesShown;
    m_ahead = Ahead::Decoding;
    m_wake.notify_one();
    return changed;
}

// The canvas is exchanged for the frame's buffer, not copied: the decoder
// copies it back only if the next image leaves some of it.
void GifPlayer::takeWholeCanvas()
{
    const std::size_t canvas = std::size_t(m_decoder->width()) * std::size_t(m_decoder->height());
    if (!m_decoder->exchangeCanvas(m_frame) && m_decoder->pixels())
        std::memcpy(m_frame.data(), m_decoder->pixels(),
            std::min(canvas, m_frame.size()) * sizeof(std::uint32_t));
}

void GifPlayer::takeComposed()
{
    takeWholeCanvas();
    m_frameIndex = m_aheadIndex;
    m_delayMs = m_aheadDelay;
    ++m_framesShown;
    // Nothing is decoded ahead: the next step may well go back again.
    m_ahead = Ahead::Idle;
}

void GifPlayer::requestStep(int direction)
{
    if (!m_loaded || direction == 0)
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_marking = true;
    if (!m_steps.empty() && (m_steps.back() > 0) == (direction > 0))
        m_steps.back() += direction;
    else
        m_steps.push_back(direction);
}

bool GifPlayer::stepsPending() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return !m_steps.empty() || m_ahead == Ahead::Composing || m_ahead == Ahead::Composed;
}

void GifPlayer::keepMarks()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_marking = true;
}

int GifPlayer::backTarget(int steps) const
{
    // From the first frame round to the last of the pass, once it is known.
    const int target = m_frameIndex - steps;
    if (target >= 0)
        return target;
    if (m_loopCount == GifDecoder::NoLoopExtension || m_passLength == 0)
        return 0;
    return (target % m_passLength + m_passLength) % m_passLength;
}

bool GifPlayer::takeSteps(GifRect *changed)
{
    *changed = {};
    if (!m_loaded)
        return false;
    bool moved = false;
    std::lock_guard<std::mutex> lock(m_mutex);
    for (;;) {
        // Steps go from the first frame, once it is on show.
        if (m_ahead == Ahead::Opening || m_ahead == Ahead::First) {
            if (!m_steps.empty() && m_ahead == Ahead::Opening)
                m_wanted = true;
            break;
        }
        if (m_ahead == Ahead::Composed) {
            takeComposed();
            *changed = { 0, 0, m_width, m_height };
            moved = true;
        }
        if (m_ahead == Ahead::Composing || (!m_steps.empty() && m_ahead == Ahead::Decoding)) {
            m_wanted = true;
            break;
        }
        if (m_steps.empty())
            break;
        int &head = m_steps.front();
        if (head > 0) {
            if (m_ahead == Ahead::Finished) {
                m_steps.pop_front();
            } else if (m_ahead == Ahead::Idle) {
                m_ahead = Ahead::Decoding;
                m_wake.notify_one();
            } else {
                *changed = changed->united(takeAhead());
                moved = true;
                if (--head == 0)
                    m_steps.pop_front();
            }
            continue;
        }
        const int target = backTarget(-head);
        m_steps.pop_front();
        if (target == m_frameIndex)
            continue;
        m_composeTarget = target;
        m_ahead = Ahead::Composing;
        m_wake.notify_one();
    }
    return moved;
}

// Brings the decoder to image `target` from its mark, or from the nearest
// mark below it (or the pass's start), marking each image on the way: the
// steps back to come find them.
bool GifPlayer::composeFrame(int target)
{
    const GifDecoder::Mark *from = nullptr;
    for (const GifDecoder::Mark &mark : m_marks) {
        if (mark.frameIndex >= 0 && mark.frameIndex <= target
            && (!from || mark.frameIndex > from->frameIndex))
            from = &mark;
    }
    if (m_decoder->goTo(from) != GifDecoder::Status::Ok)
        return false;
    // Marks give way to make room for others: `from` is not used past here.
    const int floor = from ? from->frameIndex : -1;
    for (int index = floor + 1; index <= target; ++index) {
        if (m_decoder->decodeNext() != GifDecoder::Status::Ok || m_decoder->frameIndex() != index)
            return false;
        if (index < target)
            keepMark(target, floor);
    }
    return m_decoder->width() == m_width && m_decoder->height() == m_height;
}

int GifPlayer::frameCount() const
{
    if (!m_loaded)
        return 0;
    std::lock_guard<std::mutex> lock(m_mutex);
    // A file grown since its last pass ended, or since it was counted, holds
    // more than either says: not known again until this pass ends.
    if (m_passLength > 0)
        return m_passLength > m_frameIndex ? m_passLength : 0;
    return m_counted > m_frameIndex ? m_counted : 0;
}

void GifPlayer::requestCount()
{
    if (!m_loaded)
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_passLength > 0 || m_countAsked)
        return;
    m_countAsked = m_countWanted = true;
    m_wake.notify_one();
}

} // namespace vimbrel
