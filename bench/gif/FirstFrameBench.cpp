// Time from setting the path to the first frame ready: it must not grow with
// the number of frames (the file is read as a stream), and for a large GIF it
// is set beside giflib's DGifSlurp, which reads the whole file.
#include "BenchGifs.h"
#include "GifPlayer.h"

#include <gif_lib.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <vector>

namespace {

template <typename Run> double medianMs(int repeats, Run run)
{
    std::vector<double> times;
    for (int i = 0; i < repeats; ++i) {
        const auto start = std::chrono::steady_clock::now();
        run();
        times.push_back(BenchGifs::msSince(start));
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

double firstFrameMs(const QString &path, int repeats)
{
    vimbrel::GifPlayer player;
    const std::string file = BenchGifs::native(path);
    return medianMs(repeats, [&] {
        if (player.load(file) != vimbrel::GifDecoder::Status::Ok)
            std::exit(2);
        player.unload();
    });
}

double slurpMs(const QString &path, int repeats)
{
    const std::string file = BenchGifs::native(path);
    return medianMs(repeats, [&] {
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

    const double oneMs = firstFrameMs(one, 41);
    const double manyMs = firstFrameMs(many, 41);
    std::printf("first frame, 400x400, 1 frame:     %8.3f ms (median of 41)\n", oneMs);
    std::printf("first frame, 400x400, 500 frames:  %8.3f ms (median of 41)\n", manyMs);
    std::printf("ratio 500 frames / 1 frame:        %8.3f (goal < 1.5)\n", manyMs / oneMs);

    const double largeMs = firstFrameMs(large, 11);
    const double largeSlurpMs = slurpMs(large, 5);
    std::printf("first frame, 2000x2000, 60 frames: %8.3f ms (median of 11)\n", largeMs);
    std::printf("DGifSlurp of the same file:        %8.3f ms (median of 5)\n", largeSlurpMs);
    std::printf("ratio slurp / first frame:         %8.1f\n", largeSlurpMs / largeMs);
    return 0;
}
