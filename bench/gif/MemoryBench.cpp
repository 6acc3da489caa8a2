// SPDX-License-Identifier: GPL-3.0-or-later

// Peak memory while a 2000x2000, 60-frame GIF plays through every frame,
// above the process's baseline, in canvases (2000 x 2000 x 4 bytes).
// The peak is read from /proc (VmHWM), reset after the file is written.
#include "BenchGifs.h"
#include "GifPlayer.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <sys/wait.h>
#include <unistd.h>

#include <condition_variable>
#include <fstream>
#include <functional>
#include <mutex>

namespace {

long statusKb(const char *field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(status, line))
        if (line.compare(0, key.size(), key) == 0)
            return std::stol(line.substr(key.size()));
    return -1;
}

// With `stepsBack`, the player is paused after 45 frames (marks kept from
// then on) and stepped back that many frames, one at a time.
void measure(const QString &path, const char *name, int stepsBack = 0)
{
    // Give back what writing the file took, then start the peak afresh.
    std::ofstream("/proc/self/clear_refs") << "5";
    const long baselineKb = statusKb("VmRSS");
    long long shown = 0;
    {
        vimbrel::GifPlayer player;
        std::mutex mutex;
        std::condition_variable ready;
        int calls = 0;
        player.setReadyHandler([&] {
            std::lock_guard<std::mutex> lock(mutex);
            ++calls;
            ready.notify_all();
        });
        if (player.load(BenchGifs::native(path)) != vimbrel::GifDecoder::Status::Ok)
            std::exit(2);
        const auto waitIfNot = [&](const std::function<bool()> &done) {
            int seen;
            {
                std::lock_guard<std::mutex> lock(mutex);
                seen = calls;
            }
            if (!done()) {
                std::unique_lock<std::mutex> lock(mutex);
                ready.wait(lock, [&] { return calls > seen; });
            }
        };
        if (stepsBack > 0)
            player.keepMarks();
        while (player.framesShown() < (stepsBack > 0 ? 45 : 60)) {
            waitIfNot([&] {
                vimbrel::GifRect changed;
                return player.takeNext(&changed);
            });
        }
        for (int i = 0; i < stepsBack; ++i) {
            player.requestStep(-1);
            while (player.stepsPending()) {
                waitIfNot([&] {
                    vimbrel::GifRect changed;
                    player.takeSteps(&changed);
                    return !player.stepsPending();
                });
            }
        }
        shown = player.framesShown();
    }
    const long peakKb = statusKb("VmHWM");
    const double canvasKb = 2000.0 * 2000.0 * 4.0 / 1024.0;
    std::printf("%s: %lld frames played, baseline %ld KiB, peak %ld KiB, above baseline %ld KiB "
                "= %.2f canvases (goal < 4)\n",
        name, shown, baselineKb, peakKb, peakKb - baselineKb, (peakKb - baselineKb) / canvasKb);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QDir here(dir.path());
    const QString kept = BenchGifs::write(here, 2000, 2000, 60, 4, 1);
    const QString restored = BenchGifs::write(here, 2000, 2000, 60, 4, 3);
    // Each case in a fresh process, so one leaves nothing behind for the next.
    const auto inChild = [](const QString &path, const char *name, int stepsBack) {
        std::fflush(stdout);
        const pid_t child = fork();
        if (child == 0) {
            measure(path, name, stepsBack);
            std::fflush(stdout);
            _exit(0);
        }
        int status = 0;
        waitpid(child, &status, 0);
    };
    const QString moving = BenchGifs::writeMoving(here, 2000, 60, 4);
    inChild(kept, "2000x2000, 60 frames, disposal none", 0);
    inChild(restored, "2000x2000, 60 frames, restore to previous", 0);
    inChild(kept, "2000x2000, full frames, 30 steps back", 30);
    inChild(moving, "2000x2000, a square moving, 30 steps back", 30);
    return 0;
}
