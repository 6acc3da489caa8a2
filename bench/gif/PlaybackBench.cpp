// SPDX-License-Identifier: GPL-3.0-or-later

// Playback through the real GifView in a Qt event loop (offscreen): the
// intervals between painted frames of a 20 ms GIF and of a 2000x2000 40 ms
// GIF, and the CPU time of 10 s of a 400x400, 100-frame GIF at 50 ms.
#include "BenchGifs.h"
#include "GifView.h"
#include "ProcessScheduling.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <vector>

namespace {

class PaintClock : public QObject
{
public:
    explicit PaintClock(QWidget *widget) { widget->installEventFilter(this); }
    std::vector<std::chrono::steady_clock::time_point> times;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            times.push_back(std::chrono::steady_clock::now());
        return false;
    }
};

double cpuSeconds()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Shows the GIF for `seconds` and returns the paint times.
std::vector<std::chrono::steady_clock::time_point> play(
    const QString &path, double seconds, double *cpu = nullptr)
{
    QWidget parent;
    GifView view(&parent);
    PaintClock clock(&view);
    view.setPath(path);
    parent.resize(view.size());
    parent.show();
    QEventLoop loop;
    const double cpuBefore = cpuSeconds();
    QTimer::singleShot(int(seconds * 1000), &loop, &QEventLoop::quit);
    loop.exec();
    if (cpu)
        *cpu = cpuSeconds() - cpuBefore;
    return clock.times;
}

void reportIntervals(const char *name,
    const std::vector<std::chrono::steady_clock::time_point> &times, double delayMs)
{
    // The first frames include showing the window.
    const std::size_t skip = 3;
    std::vector<double> intervals;
    for (std::size_t i = skip + 1; i < times.size(); ++i)
        intervals.push_back(
            std::chrono::duration<double, std::milli>(times[i] - times[i - 1]).count());
    if (intervals.empty()) {
        std::printf("%s: no frames painted\n", name);
        return;
    }
    std::vector<double> sorted = intervals;
    std::sort(sorted.begin(), sorted.end());
    const double span = std::chrono::duration<double>(times.back() - times[skip]).count();
    double worst = 0;
    for (double interval : intervals)
        worst = std::max(worst, std::abs(interval - delayMs));
    std::printf("%s: %zu intervals, median %.3f ms, shortest %.3f ms, longest %.3f ms, "
                "worst deviation %.3f ms, %.3f fps\n",
        name, intervals.size(), sorted[sorted.size() / 2], sorted.front(), sorted.back(), worst,
        double(intervals.size()) / span);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // As the program asks where it prepares itself.
    ProcessScheduling::askForShortSlices();
    QTemporaryDir dir;
    const QDir here(dir.path());
    const QString cpuGif = BenchGifs::write(here, 400, 400, 100, 5);

    // "cpu" runs the CPU case alone (for a profiler).
    const bool cpuOnly = argc > 1 && qstrcmp(argv[1], "cpu") == 0;
    if (!cpuOnly) {
        const QString fast = BenchGifs::write(here, 400, 400, 50, 2);
        const QString large = BenchGifs::write(here, 2000, 2000, 60, 4);
        reportIntervals("400x400 at 20 ms (goal 49.5-50.5 fps)", play(fast, 10.0), 20.0);
        reportIntervals("2000x2000 at 40 ms (goal 25 fps)", play(large, 10.0), 40.0);
    }

    double cpu = 0;
    const auto frames = play(cpuGif, 10.0, &cpu);
    std::printf("400x400, 100 full frames at 50 ms for 10 s: %zu frames painted, %.3f s of CPU "
                "(goal < 0.15 s)\n",
        frames.size(), cpu);

    const QString sprite = BenchGifs::writeSprite(here, 100, 5);
    const auto spriteFrames = play(sprite, 10.0, &cpu);
    std::printf("400x400, 100 frames at 50 ms, each after the first a moving 100x100 square, "
                "for 10 s: %zu frames painted, %.3f s of CPU\n",
        spriteFrames.size(), cpu);
    return 0;
}
