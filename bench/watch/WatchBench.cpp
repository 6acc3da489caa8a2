// SPDX-License-Identifier: GPL-3.0-or-later

// Copies 10,000 GIFs into the folder the real window shows, from another
// thread, while the window follows the folder, and prints the longest time the
// event loop could not answer during the copy beside the same stall for one
// plain re-read of the full folder, measured in the same run; also how long
// after the last file the list held them all. The longest stall of the idle
// loop over as long as each copy took is printed too: on a busy machine the
// system's scheduling alone holds the loop for a while.
//
// The window runs offscreen unless QT_QPA_PLATFORM says otherwise; it paints
// all the same.

#include "Form1.h"
#include "QtPlatformServices.h"
#include "ViewerController.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

const int Copies = 10000;
const int Runs = 3;
const int ReferenceRuns = 5;
// The heartbeat that finds the stalls: any gap between its beats longer than
// this is time the loop was held.
const int Beat = 2;

// A 1x1 GIF: what a copy writes is beside the point, only that files arrive.
const unsigned char TinyGif[] = { 'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0, 0, 0, 0,
    0xff, 0xff, 0xff, 0x2c, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0x02, 0x02, 0x44, 0x01, 0, 0x3b };

// Longest gap between beats while it runs, in milliseconds.
class Heartbeat
{
public:
    Heartbeat()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(Beat);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            m_longest = std::max(m_longest, now - m_last);
            m_last = now;
        });
    }

    void start()
    {
        m_longest = 0;
        m_clock.start();
        m_last = 0;
        m_timer.start();
    }

    double stop()
    {
        m_timer.stop();
        return double(m_longest) / 1e6;
    }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longest = 0;
};

void copyGifs(const QString &folder, std::atomic<bool> &done)
{
    const std::string base = QFile::encodeName(folder).toStdString() + "/copy";
    for (int i = 0; i < Copies; ++i) {
        const std::string path = base + std::to_string(i) + ".gif";
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0)
            continue;
        if (::write(fd, TinyGif, sizeof TinyGif) < 0)
            std::perror("write");
        ::close(fd);
    }
    done = true;
}

// Runs the loop until `condition` holds or `timeoutMs` passes.
bool runUntil(const std::function<bool()> &condition, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

void runFor(int ms)
{
    runUntil([] { return false; }, ms);
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);

    QtPlatformServices services;
    Form1 form;
    ViewerController controller(form, services);
    form.setEvents(&controller);
    form.show();

    std::printf(
        "%d GIFs copied into the shown folder from another thread, %d runs\n", Copies, Runs);
    std::printf(
        "%-6s %16s %18s %16s\n", "run", "copy (ms)", "longest stall (ms)", "list full after (ms)");

    std::vector<double> copyStalls;
    std::vector<double> referenceStalls;
    std::vector<double> idleStalls;
    bool complete = true;
    for (int run = 1; run <= Runs; ++run) {
        QTemporaryDir sandbox;
        const QString folder = sandbox.path() + QStringLiteral("/shown");
        QDir().mkpath(folder);
        form.setDirPath(folder);
        runFor(200);

        Heartbeat heartbeat;
        heartbeat.start();
        std::atomic<bool> copied { false };
        QElapsedTimer clock;
        clock.start();
        std::thread copier(copyGifs, folder, std::ref(copied));
        runUntil([&] { return copied.load(); }, 120000);
        const qint64 copyTime = clock.elapsed();
        const bool full = runUntil([&] { return form.listCount() == Copies; }, 10000);
        const qint64 fullAfter = clock.elapsed() - copyTime;
        copier.join();
        const double stall = heartbeat.stop();
        complete = complete && full;
        copyStalls.push_back(stall);
        std::printf("%-6d %16lld %18.1f %16s\n", run, static_cast<long long>(copyTime), stall,
            full ? QByteArray::number(fullAfter).constData() : "never");

        // What the machine alone does to the loop over as long as the copy
        // took, with nothing to read: the share of the stall that is not ours.
        heartbeat.start();
        runFor(int(copyTime));
        idleStalls.push_back(heartbeat.stop());

        // The reference: one plain re-read of the same full folder, on the
        // same window, with the same heartbeat.
        for (int i = 0; i < ReferenceRuns; ++i) {
            runFor(100);
            heartbeat.start();
            QTimer::singleShot(20, &form, [&form] { form.refreshFiles(); });
            runFor(300);
            referenceStalls.push_back(heartbeat.stop());
        }
        form.setDirPath(QDir::tempPath());
    }

    const double worstCopy = *std::max_element(copyStalls.begin(), copyStalls.end());
    const double reference = median(referenceStalls);
    std::printf("\nlongest stall during a copy: %.1f ms (median of runs %.1f ms)\n", worstCopy,
        median(copyStalls));
    std::printf("stall of one plain re-read of %d GIFs: %.1f ms (median of %d)\n", Copies,
        reference, int(referenceStalls.size()));
    std::printf("longest stall with nothing to do, over as long as each copy: %.1f ms (median "
                "%.1f ms): the machine's own noise\n",
        *std::max_element(idleStalls.begin(), idleStalls.end()), median(idleStalls));
    std::printf("longest copy stall beyond the re-read: %.1f ms (goal: at most 100 ms)%s\n",
        worstCopy - reference, complete ? "" : "; the list never held every copy");
    return 0;
}
