// SPDX-License-Identifier: GPL-3.0-or-later

// The real window and controller showing a real GIF that another program
// changes on disk: the preview and the status line follow it, the selection
// stays.
#include "FakeDisk.h"
#include "Form1.h"
#include "GifView.h"
#include "GifWriter.h"
#include "LiveWindow.h"
#include "ScriptedServices.h"
#include "StatusBar.h"
#include "TextFormat.h"
#include "ViewerController.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <memory>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

using vimbrel::testing::GifImage;
using vimbrel::testing::GifWriter;
using vimbrel::testing::Rgb;

namespace {

// The controller as it runs in the program, counting the selections and the
// changes of the shown GIF it is told of.
class CountingController : public ViewerController
{
public:
    using ViewerController::ViewerController;

    void file1Click() override
    {
        ++selections;
        ViewerController::file1Click();
    }
    void shownGifChanged() override
    {
        ++gifChanges;
        ViewerController::shownGifChanged();
    }

    int selections = 0;
    int gifChanges = 0;
};

// The files' lengths as the disk has them; the dialogs stay scripted.
class RealLengths : public ScriptedServices
{
public:
    using ScriptedServices::ScriptedServices;

    qint64 fileLength(const QString &path) override
    {
        const QFileInfo info(path);
        if (!info.isFile())
            throw Failure::fileNotFound(path);
        return info.size();
    }
};

// A GIF of one colour, `width` by `height`.
QByteArray solidGif(int width, int height, const Rgb &colour)
{
    GifWriter writer(width, height, { colour, Rgb { 0, 0, 0 } });
    GifImage image;
    image.width = width;
    image.height = height;
    image.indices = GifWriter::fill(width, height, 0);
    writer.addImage(image);
    const auto &bytes = writer.finish();
    return QByteArray(reinterpret_cast<const char *>(bytes.data()), int(bytes.size()));
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        && file.write(bytes) == bytes.size();
}

QString weightPanel(qint64 length)
{
    return QStringLiteral("Poids: ") + TextFormat::formatNumber(length, QStringLiteral("#,ko ###"));
}

const Rgb Red { 255, 0, 0 };
const Rgb Blue { 0, 0, 255 };

// What another program does to the shown file, given its path.
using Change = std::function<bool(const QString &path)>;

} // namespace

Q_DECLARE_METATYPE(Change)

class ShownGifTest : public QObject, private LiveWindow<CountingController, RealLengths>
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void changeOnDiskIsShown_data();
    void changeOnDiskIsShown();
    void removedGifGivesWayToItsNeighbour();

private:
    QString shownPath() const { return folder() + QStringLiteral("/b.gif"); }
    QString panel(int index) const;
    QRgb viewPixel() const;
};

void ShownGifTest::init()
{
    QVERIFY(makeSandbox());
    for (const char *name : { "a.gif", "b.gif", "c.gif" })
        QVERIFY(writeFile(folder() + u'/' + QLatin1String(name), solidGif(20, 10, Red)));

    openWindow(1);
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    QCOMPARE(m_form->gifPath(), QDir::toNativeSeparators(shownPath()));
    QVERIFY(m_form->gifReadable());
    // The first frame is decoded aside, and shown once ready.
    QTRY_COMPARE(viewPixel(), qRgb(255, 0, 0));
    m_controller->selections = 0;
}

void ShownGifTest::cleanup()
{
    closeWindow();
}

QString ShownGifTest::panel(int index) const
{
    return m_form->findChild<StatusBar *>(QStringLiteral("SB1"))->panelText(index);
}

QRgb ShownGifTest::viewPixel() const
{
    auto *view = m_form->findChild<GifView *>(QStringLiteral("Gif89a1"));
    const QImage image = view->grab().toImage();
    return image.isNull() ? 0 : image.pixel(0, 0);
}

void ShownGifTest::changeOnDiskIsShown_data()
{
    QTest::addColumn<Change>("change");
    QTest::addColumn<bool>("readable");
    QTest::addColumn<int>("width"); // pixels, when readable
    QTest::addColumn<int>("height");

    const QByteArray larger = solidGif(30, 40, Blue);
    QTest::newRow("rewritten in place")
        << Change([larger](const QString &path) { return writeFile(path, larger); }) << true << 30
        << 40;
    // As editors save: a new file written beside it, then renamed over it
    // (the system's replacing rename, which a plain rename is not on Windows).
    QTest::newRow("replaced by a rename") << Change([larger](const QString &path) {
        QSaveFile file(path);
        file.setDirectWriteFallback(false);
        return file.open(QIODevice::WriteOnly) && file.write(larger) == larger.size()
            && file.commit();
    }) << true << 30 << 40;
    QTest::newRow("truncated") << Change([](const QString &path) { return QFile::resize(path, 0); })
                               << false << 0 << 0;
    QTest::newRow("rewritten with random bytes")
        << Change([](const QString &path) { return writeFile(path, QByteArray(5000, '\x5a')); })
        << false << 0 << 0;
#ifdef Q_OS_UNIX
    // Root reads whatever the rights say.
    if (geteuid() != 0)
        QTest::newRow("made unreadable") << Change([](const QString &path) {
            return QFile::setPermissions(path, QFileDevice::WriteOwner);
        }) << false << 0 << 0;
#endif
}

// Whatever another program does to the GIF on show, the view and the three
// panels show it again as a selection would, while the selection stays and no
// selection is made.
void ShownGifTest::changeOnDiskIsShown()
{
    QFETCH(Change, change);
    QFETCH(bool, readable);
    QFETCH(int, width);
    QFETCH(int, height);

    QCOMPARE(panel(3), weightPanel(QFileInfo(shownPath()).size()));
    QVERIFY(change(shownPath()));
    const QFileInfo changed(shownPath());

    QTRY_COMPARE(m_form->gifReadable(), readable);
    // The weight of a file that cannot be read any more is not known.
    QTRY_COMPARE(panel(3), changed.isReadable() ? weightPanel(changed.size()) : QString());
    QCOMPARE(panel(1), QStringLiteral("B.GIF"));
    const auto *view = m_form->findChild<GifView *>(QStringLiteral("Gif89a1"));
    if (readable) {
        QCOMPARE(view->size(), QSize(width, height));
        QCOMPARE(panel(2),
            QStringLiteral("Taille: ") + TextFormat::numberText(m_form->gifWidth())
                + QLatin1Char('*') + TextFormat::numberText(m_form->gifHeight()));
        QTRY_COMPARE(viewPixel(), qRgb(0, 0, 255));
    } else {
        QCOMPARE(panel(2), QString());
    }
    QCOMPARE(m_form->gifPath(), QDir::toNativeSeparators(shownPath()));
    QCOMPARE(m_form->listIndex(), 1);
    QCOMPARE(m_form->fileName(), QStringLiteral("b.gif"));
    QCOMPARE(m_controller->selections, 0);
    QVERIFY(m_controller->gifChanges >= 1);
}

// A GIF removed behind the list's back is not shown as unreadable: the
// selection moves to its neighbour, as before.
void ShownGifTest::removedGifGivesWayToItsNeighbour()
{
    QVERIFY(QFile::remove(shownPath()));
    QTRY_COMPARE(m_form->fileName(), QStringLiteral("a.gif"));
    QCOMPARE(m_form->gifPath(), QDir::toNativeSeparators(folder() + QStringLiteral("/a.gif")));
    QVERIFY(m_form->gifReadable());
    QCOMPARE(panel(1), QStringLiteral("A.GIF"));
}

QTEST_MAIN(ShownGifTest)
#include "ShownGifTest.moc"
