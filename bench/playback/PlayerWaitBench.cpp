// SPDX-License-Identifier: GPL-3.0-or-later

// How long the window's thread waits on the player, in the program's own
// event loop: a probe timer due every millisecond notes the longest gap
// between two of its turns, from the action until its answer is on show.
// Beside each figure, the reference measured in the same run: the file work
// the action asks for, done on the calling thread, as the window did it
// before the player answered from its decoding thread. Then ',' from key to
// frame on show (median, worst), on a 400x400x100 GIF the loop cache holds
// and a 2000x2000x60 one streamed from the file.
//
// "Cold" files are put out of the page cache with posix_fadvise first.
//
// Usage: PlayerWaitBench [CACHE_FOLDER]  (the GIFs are written there once)
#include "BenchGifs.h"
#include "GifDecoder.h"
#include "GifView.h"
#include "QtPlatformServices.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QStandardPaths>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

const double Goal = 16.0; // ms: one frame at 60 Hz

void evict(const QString &path)
{
    const int fd = ::open(BenchGifs::native(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fdatasync(fd);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
}

void warm(const QString &path)
{
    QFile file(path);
    if (file.open(QIODevice::ReadOnly))
        while (!file.read(1 << 20).isEmpty()) { }
}

// The longest time the event loop went without running, from `action` until
// `done` holds (or `limit` ms).
class Probe
{
public:
    Probe()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { tick(); });
    }

    double longestGap(
        const std::function<void()> &action, const std::function<bool()> &done, int limit = 20000)
    {
        m_longest = 0;
        m_timer.start();
        QCoreApplication::processEvents();
        m_last.start();
        action();
        QElapsedTimer waited;
        waited.start();
        while (!done() && waited.elapsed() < limit)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        // Any wait the answer's own turn caused.
        QElapsedTimer after;
        after.start();
        while (after.elapsed() < 30)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        tick();
        m_timer.stop();
        return m_longest;
    }

private:
    void tick()
    {
        m_longest = std::max(m_longest, m_last.nsecsElapsed() / 1e6);
        m_last.restart();
    }

    QTimer m_timer;
    QElapsedTimer m_last;
    double m_longest = 0;
};

double timed(const std::function<void()> &work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return timer.nsecsElapsed() / 1e6;
}

void row(const char *action, double gap, double reference)
{
    std::printf("  %-58s %7.1f ms   (reference %7.1f ms)  %s\n", action, gap, reference,
        gap <= Goal ? "met" : "NOT met");
    std::fflush(stdout);
}

// A GIF whose first image follows a comment of `bytes` bytes.
QString writeCommented(const QDir &dir, qint64 bytes)
{
    const QString path = dir.filePath(QStringLiteral("comment-%1.gif").arg(bytes));
    if (QFile::exists(path))
        return path;
    vimbrel::testing::GifWriter writer(
        4, 4, { { 0, 0, 0 }, { 255, 0, 0 }, { 0, 255, 0 }, { 0, 0, 255 } });
    vimbrel::testing::GifImage image;
    image.width = image.height = 4;
    image.indices = vimbrel::testing::GifWriter::fill(4, 4, 1);
    writer.addImage(image);
    const std::vector<std::uint8_t> &gif = writer.finish();
    // After the header, the screen and its four colours.
    const std::size_t at = 6 + 7 + 12;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        std::exit(2);
    file.write(reinterpret_cast<const char *>(gif.data()), qint64(at));
    file.write("\x21\xfe", 2);
    QByteArray block(256, 'c');
    block[0] = char(255);
    for (qint64 left = bytes; left > 0; left -= 255)
        file.write(block);
    file.write("\0", 1);
    file.write(reinterpret_cast<const char *>(gif.data()) + at, qint64(gif.size() - at));
    return path;
}

QString cached(const QDir &dir, int side, int frames, int delay)
{
    const QString path
        = dir.filePath(QStringLiteral("bench-%1x%1-%2-%3-0.gif").arg(side).arg(frames).arg(delay));
    return QFile::exists(path) ? path : BenchGifs::write(dir, side, side, frames, delay);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString folder = argc > 1
        ? QString::fromLocal8Bit(argv[1])
        : QStandardPaths::writableLocation(QStandardPaths::CacheLocation)
            + QStringLiteral("/player-wait-bench");
    QDir().mkpath(folder);
    const QDir dir(folder);
    std::printf("Writing the GIFs into %s (once)...\n", qPrintable(folder));
    std::fflush(stdout);
    const QString big = cached(dir, 2000, 120, 4);
    const QString medium = cached(dir, 2000, 60, 4);
    const QString small = cached(dir, 400, 100, 5);
    const QString comment400 = writeCommented(dir, qint64(400) << 20);
    const QString comment63 = writeCommented(dir, qint64(63) << 20);

    QWidget window;
    window.resize(400, 400);
    auto *view = new GifView(&window);
    window.show();
    QString info;
    QObject::connect(view, &GifView::frameInfoChanged, [&](const QString &text) { info = text; });
    Probe probe;
    const auto countKnown = [&](int count) {
        return [&, count] { return info.contains(QStringLiteral("/%1 ").arg(count)); };
    };
    const auto play = [&](const QString &path, int ms) {
        view->setPath(path);
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    };
    const auto countCold = [&](const QString &path) {
        evict(path);
        return timed([&] { vimbrel::GifDecoder::countImages(BenchGifs::native(path)); });
    };

    std::printf("\nThe window's longest wait per action (goal: at most %.0f ms); reference: the "
                "same file work on the window's thread\n",
        Goal);
    // What the machine alone costs the probe: paused, nothing asked.
    play(small, 100);
    view->setPaused(true);
    QElapsedTimer idle;
    idle.start();
    const double noise = probe.longestGap([] {}, [&] { return idle.elapsed() > 2000; });
    double load[3] = {};
    ::getloadavg(load, 3);
    std::printf("  %-58s %7.1f ms   (load average %.1f on %ld cores)\n",
        "nothing asked, 2 s (the machine's own share)", noise, load[0],
        ::sysconf(_SC_NPROCESSORS_ONLN));

    // What a cold read costs the probe when the window has no part in it:
    // on a virtual machine the first one in a run can hold back the event
    // loop's own timer by more than a frame.
    evict(big);
    std::atomic<bool> counted { false };
    std::thread reader;
    const double coldNoise = probe.longestGap(
        [&] {
            reader = std::thread([&] {
                vimbrel::GifDecoder::countImages(BenchGifs::native(big));
                counted = true;
            });
        },
        [&] { return counted.load(); });
    reader.join();
    std::printf(
        "  %-58s %7.1f ms\n", "nothing asked, a cold count on another thread (machine)", coldNoise);

    play(big, 300);
    evict(big);
    double gap = probe.longestGap([&] { view->setPaused(true); }, countKnown(120));
    row("first Space, 2000x2000x120 read cold (count)", gap, countCold(big));

    play(big, 300);
    evict(big);
    gap = probe.longestGap([&] { view->setSpeed(2.0); }, countKnown(120));
    row("first ], 2000x2000x120 read cold (count)", gap, countCold(big));
    view->setSpeed(1.0);

    play(medium, 300);
    warm(medium);
    gap = probe.longestGap([&] { view->setPaused(true); }, countKnown(60));
    row("first Space, 2000x2000x60 cached (count)", gap,
        timed([&] { vimbrel::GifDecoder::countImages(BenchGifs::native(medium)); }));

    // Paused past the first mark, then back across it one key at a time.
    play(big, 0);
    view->setPaused(true);
    for (int i = 0; i < 14; ++i) {
        view->step(1);
        probe.longestGap([] {}, [&] { return !view->isStepping(); });
    }
    double worstGap = 0;
    double worstStep = 0;
    for (int i = 0; i < 10; ++i) {
        QElapsedTimer answered;
        answered.start();
        worstGap = std::max(worstGap,
            probe.longestGap([&] { view->step(-1); }, [&] { return !view->isStepping(); }));
        worstStep = std::max(worstStep, answered.nsecsElapsed() / 1e6);
    }
    row(", across the mark, 2000x2000x120 (reference: slowest step)", worstGap, worstStep);

    // Twenty keys as a held key sends them, read cold.
    play(big, 0);
    view->setPaused(true);
    for (int i = 0; i < 25; ++i)
        view->step(1);
    probe.longestGap([] {}, [&] { return !view->isStepping(); });
    evict(big);
    QElapsedTimer twenty;
    twenty.start();
    gap = probe.longestGap(
        [&] {
            for (int i = 0; i < 20; ++i) {
                view->step(-1);
                QElapsedTimer between;
                between.start();
                while (between.elapsed() < 33)
                    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
            }
        },
        [&] { return !view->isStepping(); });
    const double allTwenty = twenty.nsecsElapsed() / 1e6;
    std::printf("  (twenty ',' ended on frame %d of 26, %.0f ms from the first key)\n",
        view->frameNumber(), allTwenty);
    row("twenty ',' at 30 a second, 2000x2000x120 read cold", gap, allTwenty);

    QElapsedTimer forward;
    forward.start();
    gap = probe.longestGap([&] { view->step(1); }, [&] { return !view->isStepping(); });
    row("'.' right after a step back (reference: key to frame)", gap, forward.nsecsElapsed() / 1e6);

    evict(comment400);
    gap = probe.longestGap([&] { view->setPath(comment400); }, [] { return true; });
    evict(comment400);
    vimbrel::GifDecoder decoder;
    row("selecting a GIF after a 400 MB comment, cold", gap,
        timed([&] { decoder.open(BenchGifs::native(comment400)); }));
    decoder.close();

    QtPlatformServices services;
    evict(comment63);
    gap = probe.longestGap([&] { services.copyFileToClipboard(comment63); }, [] { return true; });
    evict(comment63);
    row("Ctrl+C on a 63 MB GIF, cold (reference: reading it)", gap,
        timed([&] { warm(comment63); }));

    std::printf("\nKey ',' to frame on show, one key at a time after the last answer\n");
    for (const auto &[path, name, median, worst] :
        { std::tuple { small, "400x400x100, loop cache", 5.0, 0.0 },
            std::tuple { medium, "2000x2000x60, streamed", 30.0, 100.0 } }) {
        play(path, 200);
        view->setPaused(true);
        for (int i = 0; i < 40; ++i) {
            view->step(1);
            probe.longestGap([] {}, [&] { return !view->isStepping(); });
        }
        std::vector<double> steps;
        for (int i = 0; i < 30; ++i) {
            QElapsedTimer answered;
            answered.start();
            view->step(-1);
            while (view->isStepping())
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 1);
            steps.push_back(answered.nsecsElapsed() / 1e6);
        }
        std::sort(steps.begin(), steps.end());
        const double med = steps[steps.size() / 2];
        std::printf(
            "  %-26s median %6.1f ms (goal %.0f)  worst %6.1f ms", name, med, median, steps.back());
        if (worst > 0)
            std::printf(" (goal %.0f)", worst);
        std::printf(
            "  %s\n", med <= median && (worst == 0 || steps.back() <= worst) ? "met" : "NOT met");
    }
    return 0;
}
