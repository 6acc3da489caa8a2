// SPDX-License-Identifier: GPL-3.0-or-later

#include "ControllerRig.h"

#include <QtTest>

#include <functional>
#include <memory>

using RigStep = std::function<void(ControllerRig &)>;
Q_DECLARE_METATYPE(RigStep)

class PreviewTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void selectionShowsPathNameSizeAndWeight();
    void weightPanel_data();
    void weightPanel();
    void centring_data();
    void centring();
    void rootFolderPathHasDoubledSeparator();
    void nameThatReordersItselfIsShownEscaped();
    void viewGetsThePathReadBackFromTheBox();
    void unreadableFileStillShowsItsName_data();
    void unreadableFileStillShowsItsName();
    void neighboursOfTheSelectionAreMadeReady_data();
    void neighboursOfTheSelectionAreMadeReady();
    void changedOnDiskIsShownAgain_data();
    void changedOnDiskIsShownAgain();
    void changeWithNothingOnShowDoesNothing();

private:
    static const QString Folder;
    // The test's folder, and a name in it, as the rig's system writes them.
    QString folder() const { return m_rig->path(Folder); }
    QString in(const QString &name) const { return m_rig->join(folder(), name); }
    std::unique_ptr<ControllerRig> m_rig;
};

const QString PreviewTest::Folder = QStringLiteral("/home/ana/gifs");

void PreviewTest::init()
{
    m_rig = std::make_unique<ControllerRig>();
    m_rig->startIn(folder(), { QStringLiteral("anim.gif"), QStringLiteral("zoom.gif") });
}

void PreviewTest::cleanup()
{
    VERIFY_RIG_CLEAN(*m_rig);
    m_rig.reset();
}

// Selecting a file puts its path in the box and the view, and its name, shown
// size and weight in the three panels, with no box.
void PreviewTest::selectionShowsPathNameSizeAndWeight()
{
    FakeDisk::File &file = m_rig->disk.fileRef(in(QStringLiteral("zoom.gif")));
    file.width = 960;
    file.height = 375;
    file.length = 2048;

    m_rig->model.userClickFile(1);

    QCOMPARE(m_rig->model.text1(), in(QStringLiteral("zoom.gif")));
    QCOMPARE(m_rig->model.gifPath(), in(QStringLiteral("zoom.gif")));
    QCOMPARE(m_rig->model.panelText(1), QStringLiteral("ZOOM.GIF"));
    QCOMPARE(m_rig->model.panelText(2), QStringLiteral("Taille: 960*375"));
    QCOMPARE(m_rig->model.panelText(3), QStringLiteral("Poids: 2ko 048"));

    m_rig->model.userClickFile(0);
    QCOMPARE(m_rig->model.text1(), in(QStringLiteral("anim.gif")));
    QCOMPARE(m_rig->model.panelText(1), QStringLiteral("ANIM.GIF"));
    QCOMPARE(m_rig->model.panelText(2), QStringLiteral("Taille: 480*480"));
}

void PreviewTest::weightPanel_data()
{
    QTest::addColumn<qint64>("length");
    QTest::addColumn<QString>("panel");

    QTest::newRow("0") << qint64(0) << QStringLiteral("Poids: ko ");
    QTest::newRow("7") << qint64(7) << QStringLiteral("Poids: ko 7");
    QTest::newRow("500") << qint64(500) << QStringLiteral("Poids: ko 500");
    QTest::newRow("1,024") << qint64(1024) << QStringLiteral("Poids: 1ko 024");
    QTest::newRow("12,345") << qint64(12345) << QStringLiteral("Poids: 12ko 345");
}

// Panel 3 holds the weight of the file the view was given.
void PreviewTest::weightPanel()
{
    QFETCH(qint64, length);
    QFETCH(QString, panel);

    m_rig->disk.fileRef(in(QStringLiteral("zoom.gif"))).length = length;
    m_rig->model.userClickFile(1);

    QCOMPARE(m_rig->model.panelText(3), panel);
}

void PreviewTest::centring_data()
{
    QTest::addColumn<double>("frameWidth");
    QTest::addColumn<double>("frameHeight");
    QTest::addColumn<double>("gifWidth");
    QTest::addColumn<double>("gifHeight");
    QTest::addColumn<double>("left");
    QTest::addColumn<double>("top");

    QTest::newRow("design frame, 480 square")
        << 3315.0 << 3135.0 << 480.0 << 480.0 << 1417.5 << 1327.0;
    QTest::newRow("larger than the frame: negative")
        << 3315.0 << 3135.0 << 4000.0 << 5001.0 << -342.5 << -933.0;
    QTest::newRow("odd heights: halves dropped")
        << 3315.0 << 3135.0 << 481.0 << 481.0 << 1417.0 << 1327.0;
    // Halving after rounding hides whether a tie went to the even number or
    // away from zero; these rows tell rounding to nearest from truncation.
    QTest::newRow("frame height x.5 above an even number")
        << 3315.0 << 3134.5 << 480.0 << 480.0 << 1417.5 << 1327.0;
    QTest::newRow("frame height x.5 above an odd number: rounds up")
        << 3315.0 << 3135.5 << 480.0 << 480.0 << 1417.5 << 1328.0;
    QTest::newRow("image height 480.5") << 3315.0 << 3135.0 << 480.0 << 480.5 << 1417.5 << 1327.0;
    QTest::newRow("image height 481.5: rounds up")
        << 3315.0 << 3135.0 << 480.0 << 481.5 << 1417.5 << 1326.0;
    // 3315 - 0.1 in single precision is 3314.89990234375.
    QTest::newRow("left in single precision")
        << 3315.0 << 3135.0 << 0.1 << 480.0 << 1657.449951171875 << 1327.0;
}

// The view is centred in the frame: the left edge may fall on a half twip,
// the top edge comes from heights rounded half to even and halves truncated.
void PreviewTest::centring()
{
    QFETCH(double, frameWidth);
    QFETCH(double, frameHeight);
    QFETCH(double, gifWidth);
    QFETCH(double, gifHeight);
    QFETCH(double, left);
    QFETCH(double, top);

    FakeDisk::File &file = m_rig->disk.fileRef(in(QStringLiteral("zoom.gif")));
    file.width = gifWidth;
    file.height = gifHeight;
    m_rig->model.setFrame2Size(frameWidth, frameHeight);

    m_rig->model.userClickFile(1);

    QCOMPARE(m_rig->model.gifLeft(), left);
    QCOMPARE(m_rig->model.gifTop(), top);
}

// At the root the folder path already ends in the separator and the name is
// joined after a second one; that text is what the view and the weight use.
// A right-to-left override would show "gif.txt" as "txt.gif" in panel 1;
// the panel shows the mark instead, while the path stays the real one.
void PreviewTest::nameThatReordersItselfIsShownEscaped()
{
    const QString name = QString::fromUtf8("zz\u202Etxt.gif");
    m_rig->disk.addFile(in(name));
    m_rig->model.refreshFiles();

    m_rig->model.userClickFile(2);

    QCOMPARE(m_rig->model.panelText(1), QStringLiteral("ZZ<U+202E>TXT.GIF"));
    QCOMPARE(m_rig->model.gifPath(), in(name));
}

void PreviewTest::rootFolderPathHasDoubledSeparator()
{
    // A fresh window: the directory list has visited nothing on "/" yet.
    ControllerRig rig;
    const QString root = rig.path(QStringLiteral("/"));
    rig.disk.fileRef(rig.path(QStringLiteral("/anim.gif"))).length = 500;
    rig.start(root, root);

    QCOMPARE(rig.model.dirPath(), root);
    QCOMPARE(rig.model.text1(), rig.path(QStringLiteral("//anim.gif")));
    QCOMPARE(rig.model.gifPath(), rig.path(QStringLiteral("//anim.gif")));
    QCOMPARE(rig.model.panelText(1), QStringLiteral("ANIM.GIF"));
    QCOMPARE(rig.model.panelText(3), QStringLiteral("Poids: ko 500"));
    VERIFY_RIG_CLEAN(rig);
}

// The view is given what the box holds after writing, not the path the
// controller built: a box that keeps fewer characters decides.
void PreviewTest::viewGetsThePathReadBackFromTheBox()
{
    const QString cut = in(QStringLiteral("zoom.gif")).chopped(5);
    m_rig->model.setText1MaxLength(int(cut.size()));
    m_rig->model.userClickFile(1);

    QCOMPARE(m_rig->model.text1(), cut);
    QCOMPARE(m_rig->model.gifPath(), cut);
    QVERIFY(!m_rig->model.gifReadable());
}

void PreviewTest::unreadableFileStillShowsItsName_data()
{
    QTest::addColumn<bool>("decodes");
    QTest::addColumn<bool>("lengthFails");
    QTest::addColumn<bool>("removed");
    QTest::addColumn<QString>("size");
    QTest::addColumn<QString>("weight");

    QTest::newRow("view cannot decode it")
        << false << false << false << QString() << QStringLiteral("Poids: 1ko 000");
    QTest::newRow("length cannot be read")
        << true << true << false << QStringLiteral("Taille: 480*480") << QString();
    QTest::newRow("removed meanwhile") << true << false << true << QString() << QString();
}

// A file the view or the length cannot read still shows its path and name;
// what could not be read stays empty, and no box stops the browsing.
void PreviewTest::unreadableFileStillShowsItsName()
{
    QFETCH(bool, decodes);
    QFETCH(bool, lengthFails);
    QFETCH(bool, removed);
    QFETCH(QString, size);
    QFETCH(QString, weight);

    const QString path = in(QStringLiteral("zoom.gif"));
    m_rig->disk.fileRef(path).readable = decodes;
    if (lengthFails)
        m_rig->services.failOperation(ScriptedServices::Operation::Length,
            Failure(Failure::PermissionDenied, QStringLiteral("Permission refusée")));
    if (removed)
        m_rig->disk.removeFile(path);

    m_rig->model.userClickFile(1);

    QCOMPARE(m_rig->services.promptsShown(), 0);
    QCOMPARE(m_rig->model.text1(), path);
    QCOMPARE(m_rig->model.gifPath(), path);
    QCOMPARE(m_rig->model.panelText(1), QStringLiteral("ZOOM.GIF"));
    QCOMPARE(m_rig->model.panelText(2), size);
    QCOMPARE(m_rig->model.panelText(3), weight);
}

void PreviewTest::neighboursOfTheSelectionAreMadeReady_data()
{
    QTest::addColumn<int>("selected");
    QTest::addColumn<QStringList>("prepared"); // names in the folder

    QTest::newRow("first: the next only") << 0 << QStringList { QStringLiteral("b.gif") };
    QTest::newRow("middle: next, then previous")
        << 2 << QStringList { QStringLiteral("d.gif"), QStringLiteral("b.gif") };
    QTest::newRow("last: the previous only") << 3 << QStringList { QStringLiteral("c.gif") };
}

// The files the arrow keys would show next are handed to the view to get
// ready, and only those: none left over from an earlier selection.
void PreviewTest::neighboursOfTheSelectionAreMadeReady()
{
    QFETCH(int, selected);
    QFETCH(QStringList, prepared);

    const QString dir = m_rig->path(QStringLiteral("/home/ana/bulk"));
    m_rig->disk.addFolder(dir,
        { QStringLiteral("a.gif"), QStringLiteral("b.gif"), QStringLiteral("c.gif"),
            QStringLiteral("d.gif") });
    m_rig->model.userOpenFolder(dir);
    m_rig->model.userClickFile(1);
    m_rig->model.userClickFile(selected);
    for (QString &name : prepared)
        name = m_rig->join(dir, name);
    QCOMPARE(m_rig->model.preparedGifs(), prepared);
}

void PreviewTest::changedOnDiskIsShownAgain_data()
{
    QTest::addColumn<RigStep>("before"); // after zoom.gif was selected
    QTest::addColumn<RigStep>("change");
    QTest::addColumn<int>("listIndex");
    QTest::addColumn<QString>("size");
    QTest::addColumn<QString>("weight");
    QTest::addColumn<QStringList>("prepared");

    // The rows name paths the Unix way; the rig writes them as its system does.
    const QString path = Folder + QStringLiteral("/zoom.gif");
    const QStringList neighbour { Folder + QStringLiteral("/anim.gif") };
    const RigStep nothing = [](ControllerRig &) {};
    const RigStep rewritten = [path](ControllerRig &rig) {
        FakeDisk::File &file = rig.disk.fileRef(rig.path(path));
        file.length = 2048;
        file.width = 960;
        file.height = 375;
    };
    QTest::newRow("rewritten") << nothing << rewritten << 1 << QStringLiteral("Taille: 960*375")
                               << QStringLiteral("Poids: 2ko 048") << neighbour;
    QTest::newRow("no longer decodes") << nothing << RigStep([path](ControllerRig &rig) {
        rig.disk.fileRef(rig.path(path)).readable = false;
    }) << 1 << QString() << QStringLiteral("Poids: 1ko 000")
                                       << neighbour;
    QTest::newRow("removed") << nothing << RigStep([path](ControllerRig &rig) {
        rig.disk.removeFile(rig.path(path));
    }) << 1 << QString() << QString()
                             << neighbour;
    QTest::newRow("lists moved to another folder since") << RigStep([](ControllerRig &rig) {
        rig.model.userOpenFolder(rig.path(QStringLiteral("/home/ana")));
    }) << rewritten << -1 << QStringLiteral("Taille: 960*375")
                                                         << QStringLiteral("Poids: 2ko 048")
                                                         << QStringList();
}

// The GIF on show changed on disk: the box, the view and the three panels
// show it again as a selection would, while the lists and the selection stay
// as they are and no selection is made; whatever it became, no box.
void PreviewTest::changedOnDiskIsShownAgain()
{
    QFETCH(RigStep, before);
    QFETCH(RigStep, change);
    QFETCH(int, listIndex);
    QFETCH(QString, size);
    QFETCH(QString, weight);
    QFETCH(QStringList, prepared);

    const QString path = in(QStringLiteral("zoom.gif"));
    m_rig->model.userClickFile(1);
    before(*m_rig);
    const QString dirPath = m_rig->model.dirPath();
    const int loads = m_rig->model.gifLoadCount();
    const int selections = m_rig->model.listIndexSetCount();
    m_rig->model.setText1(QStringLiteral("typed by hand"));
    change(*m_rig);

    m_rig->controller.shownGifChanged();

    QCOMPARE(m_rig->model.gifLoadCount(), loads + 1);
    QCOMPARE(m_rig->model.listIndexSetCount(), selections);
    QCOMPARE(m_rig->model.listIndex(), listIndex);
    QCOMPARE(m_rig->model.dirPath(), dirPath);
    QCOMPARE(m_rig->model.text1(), path);
    QCOMPARE(m_rig->model.gifPath(), path);
    QCOMPARE(m_rig->model.panelText(1), QStringLiteral("ZOOM.GIF"));
    QCOMPARE(m_rig->model.panelText(2), size);
    QCOMPARE(m_rig->model.panelText(3), weight);
    // Centred again at its new size.
    const double width = m_rig->model.gifReadable() ? m_rig->disk.file(path).width : 0;
    QCOMPARE(m_rig->model.gifLeft(), (3315.0 - width) / 2);
    for (QString &unixPath : prepared)
        unixPath = m_rig->path(unixPath);
    QCOMPARE(m_rig->model.preparedGifs(), prepared);
}

// With nothing on show there is nothing to show again.
void PreviewTest::changeWithNothingOnShowDoesNothing()
{
    ControllerRig rig;
    rig.startIn(rig.path(QStringLiteral("/home/ana/empty")));
    const int loads = rig.model.gifLoadCount();

    rig.controller.shownGifChanged();

    QCOMPARE(rig.model.gifLoadCount(), loads);
    QCOMPARE(rig.model.gifPath(), QString());
    QCOMPARE(rig.model.text1(), QString());
    for (int panel = 1; panel <= 3; ++panel)
        QCOMPARE(rig.model.panelText(panel), QString());
    VERIFY_RIG_CLEAN(rig);
}

QTEST_GUILESS_MAIN(PreviewTest)
#include "PreviewTest.moc"
