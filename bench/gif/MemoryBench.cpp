// Peak memory while a 2000x2000, 60-frame GIF plays through every frame,
// above the process's baseline, in canvases (2000 x 2000 x 4 bytes).
// The peak is read from /proc (VmHWM), reset after the file is written.
#include "BenchGifs.h"
#include "GifPlayer.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <condition_variable>
#include <fstream>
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

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString path = BenchGifs::write(QDir(dir.path()), 2000, 2000, 60, 4);

    // Give back what writing the file took, then start the peak afresh.
    std::ofstream("/proc/self/clear_refs") << "5";
    const long baselineKb = statusKb("VmRSS");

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
        return 2;
    long long last = 0;
    long duringKb = 0;
    while (player.framesShown() < 60) {
        int seen;
        {
            std::lock_guard<std::mutex> lock(mutex);
            seen = calls;
        }
        if (player.advance(player.nextDue()).isEmpty()) {
            std::unique_lock<std::mutex> lock(mutex);
            ready.wait(lock, [&] { return calls > seen; });
        }
        if (player.framesShown() != last) {
            last = player.framesShown();
            duringKb = std::max(duringKb, statusKb("VmRSS"));
        }
    }
    const long peakKb = statusKb("VmHWM");
    const double canvasKb = 2000.0 * 2000.0 * 4.0 / 1024.0;
    std::printf("frames played:        %lld\n", player.framesShown());
    std::printf("baseline RSS:         %8ld KiB\n", baselineKb);
    std::printf("peak RSS (VmHWM):     %8ld KiB\n", peakKb);
    std::printf("peak above baseline:  %8ld KiB = %.2f canvases (goal < 4)\n", peakKb - baselineKb,
        (peakKb - baselineKb) / canvasKb);
    return 0;
}
