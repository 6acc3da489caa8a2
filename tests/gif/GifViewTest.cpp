// SPDX-License-Identifier: GPL-3.0-or-later

// The GIF view takes the size of its image in twips, keeps the position it
// is given in twips, lets the parent show through transparent pixels, says
// "GIF illisible" in place of a file it cannot show, repaints only what a
// frame changed, and survives the shown file being renamed and deleted.
#include "GifView.h"
#include "GifWriter.h"
#include "Twips.h"

#include <gif_lib.h>

#include <QApplication>
#include <QFile>
#include <QPaintEvent>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>

using vimbrel::testing::GifImage;
using vimbrel::testing::GifWriter;
using vimbrel::testing::Rgb;

namespace {

const QString Notice = QStringLiteral("GIF illisible");
const QColor ParentColour(0, 128, 255);

QString suitePath(const QString &name)
{
    return QStringLiteral(GIF_SUITE_DIR "/") + name;
}

// A red 20x20 first frame, an image off the screen, then a 2x2 green square
// at (5,5); 20 ms each, forever.
bool writeAnimation(const QString &path)
{
    GifWriter writer(20, 20, { Rgb { 255, 0, 0 }, Rgb { 0, 255, 0 } });
    writer.addLoop("NETSCAPE2.0", 0);
    GifImage first;
    first.width = first.height = 20;
    first.indices = GifWriter::fill(20, 20, 0);
    first.control = true;
    first.delay = 2;
    writer.addImage(first);
    // An image wholly off the screen changes nothing, and must not stall
    // the animation.
    GifImage away = first;
    away.left = away.top = 300;
    away.width = away.height = 1;
    away.indices = GifWriter::fill(1, 1, 1);
    writer.addImage(away);
    GifImage square = first;
    square.left = square.top = 5;
    square.width = square.height = 2;
    square.indices = GifWriter::fill(2, 2, 1);
    writer.addImage(square);
    return writer.save(QFile::encodeName(path).toStdString());
}

// A 6x4 canvas: red with a transparent column, then a green square at (3,1)
// kept, then a blue pixel at (0,3); 40 ms each, forever.
bool writeLayers(const QString &path, int delay = 4)
{
    GifWriter writer(6, 4, { Rgb { 255, 0, 0 }, Rgb { 0, 255, 0 }, Rgb { 0, 0, 255 } });
    writer.addLoop("NETSCAPE2.0", 0);
    GifImage image;
    image.control = true;
    image.delay = delay;
    image.transparent = 3;
    image.width = 6;
    image.height = 4;
    image.indices = GifWriter::fill(6, 4, 0);
    for (int y = 0; y < 4; ++y)
        image.indices[std::size_t(y * 6 + 1)] = 3;
    writer.addImage(image);
    GifImage square = image;
    square.left = 3;
    square.top = 1;
    square.width = square.height = 2;
    square.indices = GifWriter::fill(2, 2, 1);
    writer.addImage(square);
    GifImage dot = image;
    dot.top = 3;
    dot.width = dot.height = 1;
    dot.indices = GifWriter::fill(1, 1, 2);
    writer.addImage(dot);
    return writer.save(QFile::encodeName(path).toStdString());
}

class PaintRecorder : public QObject
{
public:
    explicit PaintRecorder(QWidget *widget) { widget->installEventFilter(this); }
    QList<QRect> rects;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            rects.append(static_cast<QPaintEvent *>(event)->rect());
        return false;
    }
};

} // namespace

class GifViewTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void takesTheImageSizeInTwips();
    void readability_data();
    void readability();
    void unreadableFileReplacesThePreviousImage();
    void transparentPixelsShowTheParent();
    void disposedAreaShowsTheParentAgain();
    void positionKeepsFractionalTwips_data();
    void positionKeepsFractionalTwips();
    void repaintsOnlyTheChangedArea();
    void staysSharpOnHighDensityScreens();
    void keepsPlayingWhenTheFileIsRenamedAndDeleted();
    void givesTheFrameOnShowWhole();
    void tellsTheFrameOnlyWhenPausedOrOffNormalSpeed();
    void tellsTheCountOnceKnown();
    void readsTheHeaderAloneOnItsThread();

private:
    QTemporaryDir m_dir;
    QWidget *m_parent = nullptr;
    GifView *m_view = nullptr;
};

void GifViewTest::init()
{
    QVERIFY(m_dir.isValid());
    m_parent = new QWidget;
    m_parent->resize(221, 209);
    QPalette palette = m_parent->palette();
    palette.setColor(QPalette::Window, ParentColour);
    m_parent->setPalette(palette);
    m_parent->setAutoFillBackground(true);
    m_view = new GifView(m_parent);
    m_view->setObjectName(QStringLiteral("Gif89a1"));
    // Were the view to fill its background, this colour would show.
    QPalette own = m_view->palette();
    own.setColor(QPalette::Window, Qt::magenta);
    m_view->setPalette(own);
    m_parent->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_parent));
}

void GifViewTest::cleanup()
{
    delete m_parent;
    m_parent = nullptr;
    m_view = nullptr;
}

void GifViewTest::takesTheImageSizeInTwips()
{
    QCOMPARE(Twips::perPixel(m_view), 15.0);
    const QString path = suitePath(QStringLiteral("animated_loop.gif"));
    m_view->setPath(path);
    QVERIFY(m_view->isReadable());
    QCOMPARE(m_view->path(), path);
    QCOMPARE(m_view->widthTwips(), 1500.0);
    QCOMPARE(m_view->heightTwips(), 1500.0);
    QCOMPARE(m_view->size(), QSize(100, 100));

    m_view->setPath(QString());
    QCOMPARE(m_view->path(), QString());
    QVERIFY(!m_view->isReadable());
    QCOMPARE(m_view->widthTwips(), 0.0);
    QCOMPARE(m_view->heightTwips(), 0.0);
}

void GifViewTest::readability_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("readable");

    QFile suite(suitePath(QStringLiteral("animated_transparent_loop.gif")));
    QVERIFY(suite.open(QIODevice::ReadOnly));
    const QByteArray gif = suite.readAll();
    QTest::newRow("gif") << gif << true;
    QTest::newRow("truncated after the first image") << gif.left(gif.size() - 40) << true;
    // Browsers show what arrived of a cut first image.
    QTest::newRow("truncated in the first image") << gif.left(120) << true;
    QTest::newRow("text") << QByteArray("Bonjour") << false;
    QTest::newRow("empty file") << QByteArray() << false;
    QTest::newRow("20000x20000") << QByteArray("GIF89a\x20\x4e\x20\x4e\0\0\0;", 14) << false;
}

void GifViewTest::readability()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, readable);
    const QString path = m_dir.filePath(QStringLiteral("file.gif"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
    file.close();

    m_view->setPath(path);
    QCOMPARE(m_view->isReadable(), readable);
    QCOMPARE(m_view->path(), path);
    if (readable) {
        QCOMPARE(m_view->size(), QSize(100, 100));
        return;
    }
    const QFontMetrics metrics = m_view->fontMetrics();
    const QSize notice(metrics.horizontalAdvance(Notice), metrics.height());
    QCOMPARE(m_view->size(), notice);
    QCOMPARE(m_view->widthTwips(), notice.width() * 15.0);
    QCOMPARE(m_view->heightTwips(), notice.height() * 15.0);
}

void GifViewTest::unreadableFileReplacesThePreviousImage()
{
    m_view->setPath(suitePath(QStringLiteral("static_nontransparent.gif")));
    QVERIFY(m_view->isReadable());
    const QString path = m_dir.filePath(QStringLiteral("broken.gif"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("GIF89a");
    file.close();
    m_view->setPath(path);
    QVERIFY(!m_view->isReadable());

    // The notice in the text colour on the parent's background, and nothing
    // else: no pixel of the previous image.
    const QImage shown
        = m_parent->grab(m_view->geometry()).toImage().convertToFormat(QImage::Format_RGB32);
    const QRgb text = m_view->palette().color(QPalette::WindowText).rgb();
    int textPixels = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) {
            const QColor colour = shown.pixelColor(x, y);
            textPixels += colour.rgb() == text;
            // Anti-aliased text lies between the two colours; the old image's
            // colours do not.
            QVERIFY2(qAbs(colour.red() - ParentColour.red()) + qAbs(colour.red() - qRed(text))
                        == qAbs(ParentColour.red() - qRed(text))
                    || qAbs(colour.blue() - ParentColour.blue()) + qAbs(colour.blue() - qBlue(text))
                        == qAbs(ParentColour.blue() - qBlue(text)),
                qPrintable(colour.name()));
        }
    QVERIFY(textPixels > 10);
}

void GifViewTest::transparentPixelsShowTheParent()
{
    const QString name = QStringLiteral("animated_transparent_loop");
    m_view->setPath(suitePath(name + QStringLiteral(".gif")));
    QVERIFY(m_view->isReadable());
    QTRY_VERIFY(m_view->hasFrame());
    const QImage shown
        = m_parent->grab(m_view->geometry()).toImage().convertToFormat(QImage::Format_ARGB32);
    const QImage expected = QImage(suitePath(QStringLiteral("frames/%1-0.png").arg(name)))
                                .convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(shown.size(), expected.size());
    int throughParent = 0;
    for (int y = 0; y < expected.height(); ++y)
        for (int x = 0; x < expected.width(); ++x) {
            const QRgb want = expected.pixel(x, y);
            const QRgb got = shown.pixel(x, y);
            if (qAlpha(want) == 0) {
                QCOMPARE(QColor(got), ParentColour);
                ++throughParent;
            } else {
                QCOMPARE(got, want);
            }
        }
    QVERIFY(throughParent > 0);
}

void GifViewTest::disposedAreaShowsTheParentAgain()
{
    // Red, then a green square restored to background, then one blue pixel;
    // played once. What the screen holds at the end, frame after frame of
    // partial repaints, must be the parent's colour where the square was.
    const QString path = m_dir.filePath(QStringLiteral("hole.gif"));
    GifWriter writer(20, 20, { Rgb { 255, 0, 0 }, Rgb { 0, 255, 0 }, Rgb { 0, 0, 255 } });
    GifImage image;
    image.control = true;
    image.delay = 2;
    image.width = image.height = 20;
    image.indices = GifWriter::fill(20, 20, 0);
    writer.addImage(image);
    image.width = image.height = 10;
    image.indices = GifWriter::fill(10, 10, 1);
    image.disposal = DISPOSE_BACKGROUND;
    writer.addImage(image);
    image.left = image.top = 19;
    image.width = image.height = 1;
    image.indices = GifWriter::fill(1, 1, 2);
    image.disposal = DISPOSE_DO_NOT;
    writer.addImage(image);
    QVERIFY(writer.save(QFile::encodeName(path).toStdString()));

    m_view->setPath(path);
    const auto screenPixel = [this](int x, int y) {
        return QColor(m_parent->screen()->grabWindow(m_parent->winId()).toImage().pixel(x, y));
    };
    QTRY_COMPARE(screenPixel(19, 19), QColor(Qt::blue));
    QCOMPARE(screenPixel(2, 2), ParentColour);
    QCOMPARE(screenPixel(9, 9), ParentColour);
    QCOMPARE(screenPixel(10, 10), QColor(Qt::red));
}

void GifViewTest::positionKeepsFractionalTwips_data()
{
    QTest::addColumn<double>("left");
    QTest::addColumn<double>("top");
    QTest::addColumn<QPoint>("pixels");

    QTest::newRow("centred 480 twips") << 1417.5 << 1327.0 << QPoint(95, 88);
    QTest::newRow("negative") << -22.5 << -300.0 << QPoint(-2, -20);
    QTest::newRow("below half a pixel") << 7.4 << 22.4 << QPoint(0, 1);
}

void GifViewTest::positionKeepsFractionalTwips()
{
    QFETCH(double, left);
    QFETCH(double, top);
    QFETCH(QPoint, pixels);
    m_view->setPath(suitePath(QStringLiteral("animated_loop.gif")));
    m_view->setLeftTwips(left);
    m_view->setTopTwips(top);
    QCOMPARE(m_view->leftTwips(), left);
    QCOMPARE(m_view->topTwips(), top);
    QCOMPARE(m_view->pos(), pixels);
}

void GifViewTest::repaintsOnlyTheChangedArea()
{
    const QString path = m_dir.filePath(QStringLiteral("square.gif"));
    QVERIFY(writeAnimation(path));
    PaintRecorder recorder(m_view);
    m_view->setPath(path);
    QTRY_VERIFY(recorder.rects.contains(QRect(5, 5, 2, 2)));
    for (const QRect &rect : recorder.rects)
        QVERIFY(rect == QRect(5, 5, 2, 2) || rect == QRect(0, 0, 20, 20));
}

void GifViewTest::staysSharpOnHighDensityScreens()
{
    // Run with QT_SCALE_FACTOR=2 by its own CTest entry.
    if (m_view->devicePixelRatioF() < 2.0)
        QSKIP("needs a device pixel ratio of 2 (QT_SCALE_FACTOR=2)");
    const QString name = QStringLiteral("animated_loop_interlaced");
    m_view->setPath(suitePath(name + QStringLiteral(".gif")));
    QCOMPARE(m_view->size(), QSize(100, 100));
    QTRY_VERIFY(m_view->hasFrame());
    const QImage shown
        = m_parent->grab(m_view->geometry()).toImage().convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(shown.size(), QSize(200, 200));
    const QImage expected = QImage(suitePath(QStringLiteral("frames/%1-0.png").arg(name)))
                                .convertToFormat(QImage::Format_ARGB32);
    // Each image pixel becomes a 2x2 block of its own colour, with no blending
    // across block edges.
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x)
            for (int dy = 0; dy < 2; ++dy)
                for (int dx = 0; dx < 2; ++dx)
                    QCOMPARE(shown.pixel(2 * x + dx, 2 * y + dy), expected.pixel(x, y));
}

void GifViewTest::keepsPlayingWhenTheFileIsRenamedAndDeleted()
{
    const QString path = m_dir.filePath(QStringLiteral("square.gif"));
    QVERIFY(writeAnimation(path));
    PaintRecorder recorder(m_view);
    m_view->setPath(path);
    QTRY_VERIFY(recorder.rects.size() >= 3);

    const QString renamed = m_dir.filePath(QStringLiteral("renamed.gif"));
    QVERIFY(QFile::rename(path, renamed));
    int before = recorder.rects.size();
    QTRY_VERIFY(recorder.rects.size() >= before + 4);

    QVERIFY(QFile::remove(renamed));
    before = recorder.rects.size();
    QTRY_VERIFY(recorder.rects.size() >= before + 4);
    QCOMPARE(m_view->path(), path);
    QVERIFY(m_view->isReadable());
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
}

// The whole canvas at one pixel per pixel, transparent where the GIF is,
// of the frame on show and not of the one the animation went on to.
void GifViewTest::givesTheFrameOnShowWhole()
{
    const QString gif = m_dir.filePath(QStringLiteral("layers.gif"));
    QVERIFY(writeLayers(gif));
    m_view->setPath(gif);
    m_view->setPaused(true);
    m_view->step(1);
    m_view->step(1);
    m_view->step(-1);
    QTRY_VERIFY(!m_view->isStepping());
    QCOMPARE(m_view->frameNumber(), 2);
    QTest::qWait(100);

    const QImage saved = m_view->frameImage();
    QCOMPARE(saved.size(), QSize(6, 4));
    QVERIFY(saved.hasAlphaChannel());
    QCOMPARE(saved.pixel(0, 0), qRgba(255, 0, 0, 255));
    QCOMPARE(qAlpha(saved.pixel(1, 2)), 0);
    QCOMPARE(saved.pixel(3, 1), qRgba(0, 255, 0, 255));
    QCOMPARE(saved.pixel(4, 2), qRgba(0, 255, 0, 255));
    // The third frame's pixel is not there yet.
    QCOMPARE(saved.pixel(0, 3), qRgba(255, 0, 0, 255));
}

void GifViewTest::tellsTheFrameOnlyWhenPausedOrOffNormalSpeed()
{
    const QString gif = m_dir.filePath(QStringLiteral("layers.gif"));
    QVERIFY(writeLayers(gif));
    QStringList told;
    connect(
        m_view, &GifView::frameInfoChanged, this, [&](const QString &info) { told.append(info); });
    m_view->setPath(gif);
    QTest::qWait(100);
    QVERIFY(told.isEmpty());

    m_view->setPaused(true);
    m_view->step(1);
    QTRY_VERIFY(!m_view->isStepping());
    const int number = m_view->frameNumber();
    QTRY_COMPARE(told.last(), QStringLiteral("Pause · %1/3 · 40 ms · ×1").arg(number));
    m_view->setSpeed(0.25);
    QCOMPARE(told.last(), QStringLiteral("Pause · %1/3 · 40 ms · ×¼").arg(number));
    m_view->setPaused(false);
    QVERIFY(told.last().endsWith(QStringLiteral("/3 · 40 ms · ×¼")));
    QVERIFY(!told.last().startsWith(QStringLiteral("Pause")));
    m_view->setSpeed(1.0);
    QCOMPARE(told.last(), QString());
}

// Paused before a pass ended, the count is not known: the label says so at
// once, without the window waiting for the file to be counted, and gives
// the count as soon as the decoding thread has it.
void GifViewTest::tellsTheCountOnceKnown()
{
    const QString gif = m_dir.filePath(QStringLiteral("slow.gif"));
    QVERIFY(writeLayers(gif, 500));
    QStringList told;
    connect(
        m_view, &GifView::frameInfoChanged, this, [&](const QString &info) { told.append(info); });
    m_view->setPath(gif);
    m_view->setPaused(true);
    // Told once the first frame, decoded aside, is on show.
    QTRY_COMPARE(told.value(0), QStringLiteral("Pause · 1/… · 5000 ms · ×1"));
    QTRY_COMPARE(told.last(), QStringLiteral("Pause · 1/3 · 5000 ms · ×1"));
    m_view->step(1);
    QTRY_COMPARE(told.last(), QStringLiteral("Pause · 2/3 · 5000 ms · ×1"));
}

// Choosing a GIF reads its header on the window's thread, nothing more: the
// size is known at once, the first image, behind a long comment, is decoded
// aside and shown when ready; nothing of the GIF shown before stays meanwhile.
void GifViewTest::readsTheHeaderAloneOnItsThread()
{
    const QString before = m_dir.filePath(QStringLiteral("green.gif"));
    GifWriter writer(8, 8, { Rgb { 0, 255, 0 } });
    GifImage image;
    image.width = image.height = 8;
    image.indices = GifWriter::fill(8, 8, 0);
    writer.addImage(image);
    QVERIFY(writer.save(QFile::encodeName(before).toStdString()));
    m_view->setPath(before);
    QTRY_COMPARE(m_view->frameImage().pixelColor(0, 0), QColor(Qt::green));

    const QString path = m_dir.filePath(QStringLiteral("commented.gif"));
    const std::int64_t comment = std::int64_t(16) << 20;
    QVERIFY(vimbrel::testing::writeCommentedGif(QFile::encodeName(path).toStdString(), comment));
    const std::int64_t read = vimbrel::testing::threadBytesRead();
    m_view->setPath(path);
    if (read >= 0) {
        const std::int64_t more = vimbrel::testing::threadBytesRead() - read;
        QVERIFY2(more < (std::int64_t(1) << 20), qPrintable(QString::number(more)));
    }
    QVERIFY(m_view->isReadable());
    QCOMPARE(m_view->size(), QSize(4, 4));
    QCOMPARE(m_view->widthTwips(), 60.0);
    const QColor first = m_view->frameImage().pixelColor(0, 0);
    QVERIFY2(
        first == QColor(Qt::transparent) || first == QColor(Qt::red), qPrintable(first.name()));
    QTRY_VERIFY(m_view->hasFrame());
    QCOMPARE(m_view->frameImage().pixelColor(3, 3), QColor(Qt::red));
    const QImage shown
        = m_parent->grab(m_view->geometry()).toImage().convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(shown.pixelColor(3, 3), QColor(Qt::red));
}

QTEST_MAIN(GifViewTest)
#include "GifViewTest.moc"
