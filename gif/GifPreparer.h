// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "GifDecoder.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vimbrel {

// Opens the GIFs likely to be shown next, on a thread of its own, so that
// showing one of them only takes over a decoder whose first frame is ready.
// It holds nothing but the files it was last asked for, within a fixed
// budget; a file too large for its share is left to be opened when shown.
class GifPreparer
{
public:
    // Two neighbours of 400x400 take about 1.7 MiB.
    static constexpr std::size_t Budget = std::size_t(8) << 20;
    static constexpr std::size_t MaxFiles = 2;

    GifPreparer();
    ~GifPreparer();
    GifPreparer(const GifPreparer &) = delete;
    GifPreparer &operator=(const GifPreparer &) = delete;

    // Replaces the files to keep ready (the first MaxFiles of them); what
    // was ready for any other file is let go.
    void prepare(const std::vector<std::string> &paths);
    // The decoder for `path` with its first frame decoded, when prepared from
    // the file that is at that path now; waits if it is being prepared.
    std::unique_ptr<GifDecoder> take(const std::string &path);
    // The same, only when ready now: null while it is being prepared.
    std::unique_ptr<GifDecoder> takeReady(const std::string &path);
    // Paths ready now, for tests.
    std::vector<std::string> readyPaths() const;
    // The most one prepared decoder may hold.
    static std::size_t shareBytes() { return Budget / MaxFiles; }

private:
    struct Ready
    {
        std::string path;
        std::unique_ptr<GifDecoder> decoder;
    };

    void run();
    std::unique_ptr<GifDecoder> take(const std::string &path, bool wait);
    bool wanted(const std::string &path) const;
    // The first wanted file not ready yet, or null.
    const std::string *nextToOpen() const;

    std::thread m_thread;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_done;
    std::atomic<bool> m_cancel { false };
    bool m_quit = false;
    std::vector<std::string> m_wanted;
    std::vector<Ready> m_ready;
    // Let go of by prepare(), closed on the thread: closing frees a canvas
    // and unmaps a file, time the key that asked for the next GIF should
    // not wait for.
    std::vector<Ready> m_dropped;
    std::string m_working; // being opened by the thread
};

} // namespace vimbrel
