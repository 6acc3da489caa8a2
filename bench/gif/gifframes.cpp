// SPDX-License-Identifier: GPL-3.0-or-later

// gifframes FILE OUTDIR: composes every frame of FILE with the playback
// engine and writes OUTDIR/frame-N.png (N from 0, RGBA, transparency kept),
// one line per frame with its delay, and a last line with the canvas size and
// the loop count. A file the engine refuses: the reason, and status 1.
#include "GifDecoder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: gifframes FILE OUTDIR\n");
        return 2;
    }
    const QString outDir = QString::fromLocal8Bit(argv[2]);
    if (!QDir().mkpath(outDir)) {
        std::fprintf(stderr, "cannot create %s\n", argv[2]);
        return 2;
    }

    vimbrel::GifDecoder decoder;
    const auto status = decoder.open(argv[1]);
    if (status != vimbrel::GifDecoder::Status::Ok) {
        std::printf("%s: %s\n", argv[1], vimbrel::GifDecoder::statusText(status));
        return 1;
    }
    int frame = 0;
    do {
        const QImage image(reinterpret_cast<const uchar *>(decoder.pixels()), decoder.width(),
            decoder.height(), decoder.width() * 4, QImage::Format_ARGB32);
        const QString name = QDir(outDir).filePath(QStringLiteral("frame-%1.png").arg(frame));
        if (!image.save(name, "PNG")) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(name));
            return 2;
        }
        std::printf("frame %d: %d ms\n", frame, decoder.delayMs());
        ++frame;
    } while (decoder.decodeNext() == vimbrel::GifDecoder::Status::Ok);

    const int loops = decoder.loopCount();
    if (loops == vimbrel::GifDecoder::NoLoopExtension)
        std::printf(
            "canvas %dx%d, loop count: none (plays once)\n", decoder.width(), decoder.height());
    else if (loops == 0)
        std::printf("canvas %dx%d, loop count: 0 (forever)\n", decoder.width(), decoder.height());
    else
        std::printf("canvas %dx%d, loop count: %d\n", decoder.width(), decoder.height(), loops);
    return 0;
}
