// SPDX-License-Identifier: GPL-3.0-or-later

// Writes one of the benchmark GIFs into a folder and prints its path, for the
// scripts that drive the program on it.
//   WriteBenchGif FOLDER WIDTH HEIGHT FRAMES DELAY_HUNDREDTHS
#include "BenchGifs.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() != 6) {
        std::fprintf(stderr, "usage: WriteBenchGif FOLDER WIDTH HEIGHT FRAMES DELAY\n");
        return 2;
    }
    const QString path = BenchGifs::write(QDir(arguments[1]), arguments[2].toInt(),
        arguments[3].toInt(), arguments[4].toInt(), arguments[5].toInt());
    std::printf("%s\n", qPrintable(path));
    return 0;
}
