// SPDX-License-Identifier: GPL-3.0-or-later

#include "GifPreparer.h"

#include <algorithm>

namespace vimbrel {

namespace {
    // Canvas, the first image's indices in the loop cache, and the read buffer.
    constexpr std::size_t BytesPerPixel = 5;
    constexpr std::size_t FixedBytes = std::size_t(64) << 10;
} // namespace

GifPreparer::GifPreparer()
{
    // Started here, once every member it uses exists.
    m_thread = std::thread([this] { run(); });
}

GifPreparer::~GifPreparer()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_quit = true;
    }
    m_cancel = true;
    m_wake.notify_all();
    m_thread.join();
}

void GifPreparer::prepare(const std::vector<std::string> &paths)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_wanted.assign(paths.begin(), paths.begin() + std::min(paths.size(), MaxFiles));
        for (auto it = m_ready.begin(); it != m_ready.end();) {
            if (wanted(it->path)) {
                ++it;
            } else {
                m_dropped.push_back(std::move(*it));
                it = m_ready.erase(it);
            }
        }
        if (!m_working.empty() && !wanted(m_working))
            m_cancel = true;
    }
    m_wake.notify_all();
}

std::unique_ptr<GifDecoder> GifPreparer::take(const std::string &path)
{
    return take(path, true);
}

std::unique_ptr<GifDecoder> GifPreparer::takeReady(const std::string &path)
{
    return take(path, false);
}

std::unique_ptr<GifDecoder> GifPreparer::take(const std::string &path, bool wait)
{
    std::unique_ptr<GifDecoder> decoder;
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (!wait && m_working == path)
            return nullptr;
        m_done.wait(lock, [&] { return m_working != path; });
        const auto it = std::find_if(
            m_ready.begin(), m_ready.end(), [&](const Ready &ready) { return ready.path == path; });
        if (it == m_ready.end())
            return nullptr;
        decoder = std::move(it->decoder);
        m_ready.erase(it);
    }
    // Renamed over or rewritten since: what was prepared is another file.
    if (!decoder->isReading(path))
        return nullptr;
    decoder->setCancelFlag(nullptr);
    return decoder;
}

std::vector<std::string> GifPreparer::readyPaths() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<std::string> paths;
    for (const Ready &ready : m_ready)
        paths.push_back(ready.path);
    return paths;
}

bool GifPreparer::wanted(const std::string &path) const
{
    return std::find(m_wanted.begin(), m_wanted.end(), path) != m_wanted.end();
}

const std::string *GifPreparer::nextToOpen() const
{
    for (const std::string &path : m_wanted) {
        const bool ready = std::any_of(
            m_ready.begin(), m_ready.end(), [&](const Ready &r) { return r.path == path; });
        if (!ready)
            return &path;
    }
    return nullptr;
}

void GifPreparer::run()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_quit || !m_dropped.empty() || nextToOpen(); });
        if (m_quit)
            return;
        if (!m_dropped.empty()) {
            // Closed outside the lock, so that take() and prepare() need not wait.
            std::vector<Ready> dropped = std::move(m_dropped);
            m_dropped.clear();
            lock.unlock();
            dropped.clear();
            lock.lock();
            continue;
        }
        const std::string next = *nextToOpen();
        m_working = next;
        m_cancel = false;
        lock.unlock();

        auto decoder = std::make_unique<GifDecoder>();
        decoder->setCancelFlag(&m_cancel);
        decoder->limitCanvasArea(std::int64_t((shareBytes() - FixedBytes) / BytesPerPixel));
        const GifDecoder::Status status = decoder->open(next);

        lock.lock();
        m_working.clear();
        if (status == GifDecoder::Status::Ok && !m_quit && wanted(next)) {
            m_ready.push_back({ next, std::move(decoder) });
        } else if (status != GifDecoder::Status::Cancelled && wanted(next)) {
            // Not worth trying again until asked anew: it will be opened
            // when shown, and say then what is wrong with it. A file dropped
            // and asked for again while it was being opened was cancelled,
            // not refused, and is opened anew.
            m_wanted.erase(std::find(m_wanted.begin(), m_wanted.end(), next));
        }
        m_done.notify_all();
        if (decoder) {
            lock.unlock();
            decoder.reset();
            lock.lock();
        }
    }
}

} // namespace vimbrel
