// SPDX-License-Identifier: GPL-3.0-or-later

// Time from setting the path to the first frame ready: it must not grow with
// the number of frames (the file is read as a stream), and for a large GIF it
// is set beside giflib's DGifSlurp, which reads the whole file.
#include "BenchGifs.h"
#include "GifPlayer.h"

#include <gif_lib.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <ctime>
#include <vector>

namespace {

double threadCpuMs()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// Median wall-clock time, and median CPU time of this thread: the machine
// may be shared, and the CPU time is what the work itself costs.
struct Timing
{
    double wallMs;
    double cpuMs;
};

template <typename Run> Timing median(int repeats, Run run)
{
    std::vector<double> walls;
    std::vector<double> cpus;
    for (int i = 0; i < repeats; ++i) {
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = threadCpuMs();
        run();
        cpus.push_back(threadCpuMs() - cpuStart);
        walls.push_back(BenchGifs::msSince(start));
    }
    std::sort(walls.begin(), walls.end());
    std::sort(cpus.begin(), cpus.end());
    return { walls[walls.size() / 2], cpus[cpus.size() / 2] };
}

// Until load() returns, which is when the first frame is ready to paint.
Timing firstFrame(const QString &path, int repeats)
{
    vimbrel::GifPlayer player;
    const std::string file = BenchGifs::native(path);
    Timing timing {};
    std::vector<double> walls;
    std::vector<double> cpus;
    for (int i = 0; i < repeats; ++i) {
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = threadCpuMs();
        if (player.load(file) != vimbrel::GifDecoder::Status::Ok)
            std::exit(2);
        cpus.push_back(threadCpuMs() - cpuStart);
        walls.push_back(BenchGifs::msSince(start));
        player.unload();
    }
    std::sort(walls.begin(), walls.end());
    std::sort(cpus.begin(), cpus.end());
    timing.wallMs = walls[walls.size() / 2];
    timing.cpuMs = cpus[cpus.size() / 2];
    return timing;
}

Timing slurp(const QString &path, int repeats)
{
    const std::string file = BenchGifs::native(path);
    return median(repeats, [&] {
        int error = 0;
        GifFileType *gif = DGifOpenFileName(file.c_str(), &error);
        if (!gif || DGifSlurp(gif) != GIF_OK)
            std::exit(2);
        DGifCloseFile(gif, &error);
    });
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QDir here(dir.path());
    std::printf("generating GIFs in %s\n", qPrintable(dir.path()));
    const QString one = BenchGifs::write(here, 400, 400, 1, 4);
    const QString many = BenchGifs::write(here, 400, 400, 500, 4);
    const QString large = BenchGifs::write(here, 2000, 2000, 60, 4);

    const auto print = [](const char *what, const Timing &timing, int repeats) {
        std::printf("%-36s %9.3f ms wall, %9.3f ms CPU (medians of %d)\n", what, timing.wallMs,
            timing.cpuMs, repeats);
    };
    const Timing oneFrame = firstFrame(one, 41);
    const Timing manyFrames = firstFrame(many, 41);
    print("first frame, 400x400, 1 frame:", oneFrame, 41);
    print("first frame, 400x400, 500 frames:", manyFrames, 41);
    std::printf("ratio 500 frames / 1 frame:          %9.3f wall, %9.3f CPU (goal < 1.5)\n",
        manyFrames.wallMs / oneFrame.wallMs, manyFrames.cpuMs / oneFrame.cpuMs);

    const Timing largeFirst = firstFrame(large, 11);
    const Timing largeSlurp = slurp(large, 5);
    print("first frame, 2000x2000, 60 frames:", largeFirst, 11);
    print("DGifSlurp of the same file:", largeSlurp, 5);
    std::printf("ratio DGifSlurp / first frame:       %9.1f wall, %9.1f CPU\n",
        largeSlurp.wallMs / largeFirst.wallMs, largeSlurp.cpuMs / largeFirst.cpuMs);
    return 0;
}
