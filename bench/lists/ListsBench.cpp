// SPDX-License-Identifier: GPL-3.0-or-later

// Fills the real file list from a folder of 100,000 entries (50,000 GIFs) and
// the real directory list from a folder of 20,000 sub-folders, and prints each
// time beside a bare readdir of the same folder, measured in the same run,
// with the ratio; then the memory the file list takes for the big folder over
// an empty one.

#include "DirList.h"
#include "FileList.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const int Entries = 100000;
const int Gifs = 50000;
const int SubFolders = 20000;
const int Runs = 9;

// Random mixed-case names, so that neither creation order nor case helps the sort.
std::string randomName(QRandomGenerator &random)
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_";
    std::string name;
    const int length = 6 + int(random.bounded(10));
    for (int i = 0; i < length; ++i)
        name += letters[random.bounded(int(sizeof letters) - 1)];
    return name;
}

void makeFiles(const QString &folder, QRandomGenerator &random)
{
    QDir().mkpath(folder);
    const std::string base = QFile::encodeName(folder).toStdString() + '/';
    const char *const gifSuffixes[] = { ".gif", ".GIF", ".Gif" };
    const char *const otherSuffixes[] = { ".png", ".jpg", ".txt" };
    for (int i = 0; i < Entries; ++i) {
        const char *suffix = i < Gifs ? gifSuffixes[i % 3] : otherSuffixes[i % 3];
        const std::string path = base + randomName(random) + std::to_string(i) + suffix;
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0)
            ::close(fd);
    }
}

void makeFolders(const QString &folder, QRandomGenerator &random)
{
    QDir().mkpath(folder);
    const std::string base = QFile::encodeName(folder).toStdString() + '/';
    for (int i = 0; i < SubFolders; ++i)
        ::mkdir((base + randomName(random) + std::to_string(i)).c_str(), 0755);
}

// The reference: every name of the folder, read and kept, nothing else.
size_t bareListing(const QString &folder)
{
    std::vector<std::string> names;
    DIR *dir = opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return 0;
    while (const dirent *entry = readdir(dir))
        names.emplace_back(entry->d_name);
    closedir(dir);
    return names.size();
}

double threadCpuMs()
{
    timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// Wall time and this thread's processor time (user and system) of one run.
struct Timing
{
    double wallMs;
    double cpuMs;
};

Timing timed(const std::function<void()> &run)
{
    QElapsedTimer timer;
    const double cpuStart = threadCpuMs();
    timer.start();
    run();
    return { double(timer.nsecsElapsed()) / 1e6, threadCpuMs() - cpuStart };
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Runs the bare listing and the widget's fill in turn, so that both meet the
// same state of the machine (the speed of a directory read drifts within a
// run), and prints the medians and their ratios. The processor time still
// tells the work done on a loaded machine. `prepare` is not timed.
void compare(const char *what, const std::function<void()> &bare,
    const std::function<void()> &prepare, const std::function<void()> &widget)
{
    std::vector<double> bareWall, bareCpu, widgetWall, widgetCpu;
    for (int i = 0; i < Runs; ++i) {
        const Timing reference = timed(bare);
        prepare();
        const Timing fill = timed(widget);
        bareWall.push_back(reference.wallMs);
        bareCpu.push_back(reference.cpuMs);
        widgetWall.push_back(fill.wallMs);
        widgetCpu.push_back(fill.cpuMs);
    }
    const double bw = median(bareWall), bc = median(bareCpu);
    const double ww = median(widgetWall), wc = median(widgetCpu);
    std::printf("%-42s wall %7.2f ms (bare readdir %6.2f, ratio %4.2f)   "
                "cpu %7.2f ms (bare readdir %6.2f, ratio %4.2f)\n",
        what, ww, bw, ww / bw, wc, bc, wc / bc);
}

long residentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    }
    return -1;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    QTemporaryDir sandbox;
    if (!sandbox.isValid()) {
        std::fprintf(stderr, "cannot make a temporary folder\n");
        return 1;
    }
    QRandomGenerator random(20261213);
    const QString files = sandbox.path() + QStringLiteral("/files");
    const QString folders = sandbox.path() + QStringLiteral("/folders");
    const QString otherFolders = sandbox.path() + QStringLiteral("/other-folders");
    const QString empty = sandbox.path() + QStringLiteral("/empty");
    std::printf("Making %d files (%d GIFs) and twice %d sub-folders in %s...\n", Entries, Gifs,
        SubFolders, qPrintable(sandbox.path()));
    makeFiles(files, random);
    makeFolders(folders, random);
    makeFolders(otherFolders, random);
    QDir().mkpath(empty);
    // Warm the cache the same for every reader.
    bareListing(files);
    bareListing(folders);
    bareListing(otherFolders);

    // Memory first, before other runs leave freed blocks behind to reuse.
    {
        FileList list;
        list.resize(105, 123);
        list.setPath(empty);
        list.grab();
        const long before = residentKb();
        list.setPath(files);
        list.grab();
        const long after = residentKb();
        std::printf("File list resident memory: empty folder %ld KB, %d GIFs %ld KB, "
                    "growth %.1f MB (goal under 30 MB)\n",
            before, list.listCount(), after, double(after - before) / 1024.0);
    }

    // Each timed fill starts from another folder, as when the user moves.
    FileList fileList;
    fileList.resize(105, 123);
    const auto bareFiles = [&] { bareListing(files); };
    const auto fileListEmpty = [&] { fileList.setPath(empty); };
    compare("FileList::setPath, 100,000 entries", bareFiles, fileListEmpty,
        [&] { fileList.setPath(files); });
    if (fileList.listCount() != Gifs)
        std::fprintf(stderr, "file list holds %d entries, not %d\n", fileList.listCount(), Gifs);
    compare("FileList::setPath and paint", bareFiles, fileListEmpty, [&] {
        fileList.setPath(files);
        fileList.grab();
    });

    DirList dirList;
    dirList.resize(105, 51);
    const auto bareFolders = [&] { bareListing(folders); };
    const auto dirListEmpty = [&] { dirList.setPath(empty); };
    compare("DirList::setPath, 0 to 20,000 sub-folders", bareFolders, dirListEmpty,
        [&] { dirList.setPath(folders); });
    if (dirList.count() < SubFolders)
        std::fprintf(stderr, "directory list holds %d entries\n", dirList.count());
    compare(
        "DirList::setPath, 20,000 to 20,000 others", bareFolders,
        [&] { dirList.setPath(otherFolders); }, [&] { dirList.setPath(folders); });
    compare("DirList::setPath and paint, 0 to 20,000", bareFolders, dirListEmpty, [&] {
        dirList.setPath(folders);
        dirList.grab();
    });
    std::printf("Goals: fill ratio under 3; a window on a folder of 100,000 files shown within "
                "300 ms.\n");
    return 0;
}
