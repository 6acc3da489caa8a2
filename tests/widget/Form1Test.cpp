// SPDX-License-Identifier: GPL-3.0-or-later

#include "Form1.h"
#include "DirList.h"
#include "DriveList.h"
#include "Failure.h"
#include "FileList.h"
#include "GifView.h"
#include "RecordingEvents.h"
#include "StatusBar.h"
#include "SystemColours.h"
#include "Twips.h"

#include <QAccessible>
#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// The eight controls the tab chain must visit, in this order; any other widget met in the chain is
// skipped.
const QStringList ControlNames { QStringLiteral("Frame1"), QStringLiteral("File1"),
    QStringLiteral("Dir1"), QStringLiteral("Drive1"), QStringLiteral("SB1"),
    QStringLiteral("Frame2"), QStringLiteral("Gif89a1"), QStringLiteral("Text1") };

} // namespace

// Each test builds a fresh Form1, shown and active, whose events go to a RecordingEvents; the test
// then checks layout in twips, colours, menu, event forwarding, key preview, accessibility or
// closing.
class Form1Test : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void controlsSitAtTheirPlaces_data();
    void controlsSitAtTheirPlaces();
    void windowHasAFixedInnerSizeAndNoTaskbarButton();
    void shadowsLieBeneathTheControls_data();
    void shadowsLieBeneathTheControls();
    void controlsTakeTheirColours_data();
    void controlsTakeTheirColours();
    void tabOrderRunsFromFrame1ToText1();
    void statusBarLiesOverFrame1();
    void tooltipsSayTheKeys_data();
    void tooltipsSayTheKeys();
    void statusPanelsKeepTheirWidthsAndBoldFont();
    void statusPanelsAreAddressedFromOne();
    void statusPanelGrowsToShowItsText();

    void hiddenMenuLeavesNoBarAndStaysAPopup();
    void visibleMenuSitsAboveTheInnerArea();
    void menuEntriesRaiseTheirEvents_data();
    void menuEntriesRaiseTheirEvents();

    void settersRaiseTheirEventBeforeReturning_data();
    void settersRaiseTheirEventBeforeReturning();
    void failingSetterThrowsAndRaisesNothing_data();
    void failingSetterThrowsAndRaisesNothing();
    void listSignalsAreForwarded_data();
    void listSignalsAreForwarded();
    void dir1OpenFailureIsForwarded();
    void frame2DoubleClickCountsOnlyAroundTheImage();
    void frame2SizeIsReadInTwips();

    void keyPreviewReportsCodeAndShiftOnce_data();
    void keyPreviewReportsCodeAndShiftOnce();
    void previewedKeyStillReachesTheFocusedControl();
    void consumedKeyGoesNoFurther();
    void heldKeyIsPreviewedOnce();
    void fileListKeysFollowThePreview_data();
    void fileListKeysFollowThePreview();
    void controlsHaveFrenchNamesAndRoles_data();
    void controlsHaveFrenchNamesAndRoles();
    void theDriveBoxIsNamedAndTellsItsDrive();
    void aLineOfTextIsOneRunOfAttributes();
    void onlyTheFocusedListsEntryIsFocused();
    void statusPanelsAndPreviewTellWhatTheyShow();
    void theFocusedListShowsItsSelectionAlone();
    void keysOfAnotherWindowAreNotPreviewed();
    void copyKeyIsTheWindowsAlone_data();
    void copyKeyIsTheWindowsAlone();

    void closingUnloadsOnce_data();
    void closingUnloadsOnce();

private:
    QWidget *control(const QString &name) const;
    void verifyTwips(int pixels, double twips, const QWidget *widget, const char *what) const;

    std::unique_ptr<Form1> m_form;
    RecordingEvents m_events;
};

void Form1Test::init()
{
    // A new recorder for each row, so calls from one row are never counted in the next.
    m_events = RecordingEvents();
    m_form = std::make_unique<Form1>();
    m_form->setEvents(&m_events);
    // As the start sequence leaves it.
    m_form->setMenuVisible(false);
    // Keys, focus and grabs need a shown, active window, so the test waits for both exposure and
    // activation and fails the row if either never comes.
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    m_form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
}

void Form1Test::cleanup()
{
    // The form is given nullptr before it is destroyed, so it holds no pointer to the recorder
    // while it goes away.
    m_form->setEvents(nullptr);
    m_form.reset();
}

QWidget *Form1Test::control(const QString &name) const
{
    // findChild searches only the window's children, so the window itself is matched by its own
    // object name, "Form1".
    if (name == m_form->objectName())
        return m_form.get();
    return m_form->findChild<QWidget *>(name);
}

// Each place went through one rounding to whole pixels.
void Form1Test::verifyTwips(int pixels, double twips, const QWidget *widget, const char *what) const
{
    // A place passes when it lies within one pixel's worth of twips: if a pixel were 15 twips, a
    // 240-twip left edge would pass for anything from 225 to 255.
    const double measured = Twips::fromPixels(pixels, widget);
    QVERIFY2(qAbs(measured - twips) <= Twips::perPixel(widget),
        qPrintable(QStringLiteral("%1: %2 twips, expected %3")
                       .arg(QLatin1String(what))
                       .arg(measured)
                       .arg(twips)));
}

// --- Layout -------------------------------------------------------------------

void Form1Test::controlsSitAtTheirPlaces_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<double>("left");
    QTest::addColumn<double>("top");
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("height");

    // Every place is in twips and relative to the parent named in the row: SB1 and Frame1 in
    // Form1, Gif89a1 in Frame2, the rest in Frame1.
    QTest::newRow("SB1") << "SB1"
                         << "Form1" << 0.0 << 0.0 << 6450.0 << 375.0;
    QTest::newRow("Frame1") << "Frame1"
                            << "Form1" << 240.0 << 300.0 << 5955.0 << 4215.0;
    QTest::newRow("Text1") << "Text1"
                           << "Frame1" << 300.0 << 3840.0 << 5175.0 << 255.0;
    QTest::newRow("Frame2") << "Frame2"
                            << "Frame1" << 2160.0 << 300.0 << 3315.0 << 3135.0;
    QTest::newRow("Gif89a1") << "Gif89a1"
                             << "Frame2" << 1020.0 << 960.0 << 1125.0 << 1170.0;
    QTest::newRow("Drive1") << "Drive1"
                            << "Frame1" << 300.0 << 360.0 << 1575.0 << 315.0;
    QTest::newRow("Dir1") << "Dir1"
                          << "Frame1" << 300.0 << 720.0 << 1575.0 << 765.0;
    QTest::newRow("File1") << "File1"
                           << "Frame1" << 300.0 << 1560.0 << 1575.0 << 1845.0;
}

void Form1Test::controlsSitAtTheirPlaces()
{
    QFETCH(QString, name);
    QFETCH(QString, parent);
    QFETCH(double, left);
    QFETCH(double, top);
    QFETCH(double, width);
    QFETCH(double, height);

    const QWidget *widget = control(name);
    QVERIFY(widget);
    QVERIFY(widget->parentWidget());
    // Checks the parent as well as the place, so a control put in the wrong container fails even
    // if its numbers happen to match.
    QCOMPARE(widget->parentWidget()->objectName(), parent);
    QVERIFY(widget->isVisible());
    const QRect geometry = widget->geometry();
    verifyTwips(geometry.x(), left, widget, "left");
    verifyTwips(geometry.y(), top, widget, "top");
    verifyTwips(geometry.width(), width, widget, "width");
    verifyTwips(geometry.height(), height, widget, "height");
}

void Form1Test::windowHasAFixedInnerSizeAndNoTaskbarButton()
{
    QCOMPARE(m_form->objectName(), QStringLiteral("Form1"));
    qInfo("window: %dx%d pixels at %g twips per pixel, device pixel ratio %g", m_form->width(),
        m_form->height(), Twips::perPixel(m_form.get()), m_form->devicePixelRatioF());
    // The inner size is 6450 by 4545 twips; the 6450 width is also SB1's, so the bar spans the
    // whole window.
    verifyTwips(m_form->width(), 6450, m_form.get(), "width");
    verifyTwips(m_form->height(), 4545, m_form.get(), "height");
    // Minimum, maximum and current size are all equal, so the window cannot be resized.
    QCOMPARE(m_form->minimumSize(), m_form->size());
    QCOMPARE(m_form->maximumSize(), m_form->size());

    const Qt::WindowFlags flags = m_form->windowFlags();
    QCOMPARE(m_form->windowType(), Qt::Tool);
    QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
    // A box closed while the window is open must not end the program.
    QVERIFY(m_form->testAttribute(Qt::WA_QuitOnClose));
    QCOMPARE(m_form->windowTitle(), QStringLiteral("Vimbrel"));
    QVERIFY(!m_form->windowIcon().isNull());
    // On a 2x screen a 32-pixel place takes the 64-pixel drawing; a lone
    // 32-pixel image would come out at 32 device pixels and be stretched.
    const QPixmap icon = m_form->windowIcon().pixmap(32, 32);
    // The icon keeps a 32 by 32 device-independent size, while its pixel size grows with the
    // device pixel ratio.
    QCOMPARE(icon.deviceIndependentSize(), QSizeF(32, 32));
    QCOMPARE(icon.size(), QSize(32, 32) * m_form->devicePixelRatio());
}

// Points of Frame1, in twips: on a shadow's visible rim, on the bare frame, and
// on controls that lie over a shadow.
void Form1Test::shadowsLieBeneathTheControls_data()
{
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("y");
    QTest::addColumn<int>("colour"); // -1: anything but the desktop colour

    // Each point is in Frame1's twips, turned into pixels, then scaled by the grab's device pixel
    // ratio before the image is read.
    QTest::newRow("Shape2 right of the lists") << 1965.0 << 2000.0 << int(SystemColours::Desktop);
    QTest::newRow("Shape2 below File1") << 1000.0 << 3540.0 << int(SystemColours::Desktop);
    QTest::newRow("Shape1 right of Frame2") << 5625.0 << 2000.0 << int(SystemColours::Desktop);
    QTest::newRow("Shape1 below Frame2") << 4000.0 << 3555.0 << int(SystemColours::Desktop);
    // The bare frame shows the TitleBarText colour; the desktop colour appears only on the
    // shadows' rims.
    QTest::newRow("bare frame, left") << 150.0 << 2000.0 << int(SystemColours::TitleBarText);
    QTest::newRow("bare frame, between") << 2107.0 << 2000.0 << int(SystemColours::TitleBarText);
    QTest::newRow("Frame2 over Shape1")
        << 4000.0 << 2700.0 << int(SystemColours::ToolTipBackground);
    // Here a control covers the shadow, so the pixel may be any colour except the desktop colour.
    QTest::newRow("File1 over Shape2") << 1200.0 << 3300.0 << -1;
    QTest::newRow("Dir1 over Shape2") << 1200.0 << 1400.0 << -1;
}

void Form1Test::shadowsLieBeneathTheControls()
{
    QFETCH(double, x);
    QFETCH(double, y);
    QFETCH(int, colour);

    QWidget *frame1 = control(QStringLiteral("Frame1"));
    const QImage image = frame1->grab().toImage();
    const double ratio = image.devicePixelRatio();
    // Scaling comes before the rounding, so on a 2x grab the point lands on the device pixel at
    // the same place.
    const QPoint point(
        qRound(Twips::toPixels(x, frame1) * ratio), qRound(Twips::toPixels(y, frame1) * ratio));
    const QColor seen = image.pixelColor(point);
    const QColor desktop = SystemColours::colour(SystemColours::Desktop);
    if (colour < 0)
        QVERIFY2(seen.rgb() != desktop.rgb(), qPrintable(seen.name()));
    else
        QCOMPARE(seen.name(), SystemColours::colour(colour).name());
}

void Form1Test::controlsTakeTheirColours_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("role");
    QTest::addColumn<QColor>("colour");

    // Most expected colours are read from the application palette at run time, so the rows follow
    // the system theme; only Frame1's white and Text1's grey are fixed.
    const QPalette system = QApplication::palette();
    const QColor toolTip = system.color(QPalette::ToolTipBase);
    QTest::newRow("Form1") << "Form1" << int(QPalette::Window) << toolTip;
    QTest::newRow("SB1") << "SB1" << int(QPalette::Window) << system.color(QPalette::Button);
    QTest::newRow("Frame1 back") << "Frame1" << int(QPalette::Window) << QColor(Qt::white);
    QTest::newRow("Frame1 fore") << "Frame1" << int(QPalette::WindowText)
                                 << system.color(QPalette::WindowText);
    QTest::newRow("Text1") << "Text1" << int(QPalette::Base) << QColor(0xC8, 0xC8, 0xC8);
    QTest::newRow("Frame2") << "Frame2" << int(QPalette::Window) << toolTip;
    QTest::newRow("Drive1") << "Drive1" << int(QPalette::Base) << system.color(QPalette::Midlight);
    QTest::newRow("Dir1") << "Dir1" << int(QPalette::Base) << system.color(QPalette::Midlight);
    QTest::newRow("File1") << "File1" << int(QPalette::Base) << toolTip;
}

void Form1Test::controlsTakeTheirColours()
{
    QFETCH(QString, name);
    QFETCH(int, role);
    QFETCH(QColor, colour);

    const QWidget *widget = control(name);
    QVERIFY(widget);
    QCOMPARE(widget->palette().color(static_cast<QPalette::ColorRole>(role)).name(), colour.name());
}

void Form1Test::tabOrderRunsFromFrame1ToText1()
{
    QWidget *first = control(QStringLiteral("Frame1"));
    QStringList order;
    QWidget *widget = first;
    // Follows the focus chain from Frame1 until it comes round to Frame1 again, stopping after
    // 1000 steps so that a chain that never returns cannot loop forever; each named control counts
    // once, at its first appearance.
    for (int step = 0; step < 1000; ++step) {
        if (ControlNames.contains(widget->objectName()) && !order.contains(widget->objectName()))
            order.append(widget->objectName());
        widget = widget->nextInFocusChain();
        if (widget == first)
            break;
    }
    QCOMPARE(order, ControlNames);

    // Of these only the lists and the path box take the focus.
    QWidget *file1 = control(QStringLiteral("File1"));
    file1->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), file1);
    QStringList tabbed;
    // Four Tab presses starting in File1 must give Dir1, Drive1, Text1 and File1 again, so Frame1,
    // SB1, Frame2 and Gif89a1 never take the focus.
    for (int press = 0; press < 4; ++press) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        tabbed.append(QApplication::focusWidget()->objectName());
    }
    QCOMPARE(tabbed, (QStringList { "Dir1", "Drive1", "Text1", "File1" }));
}

void Form1Test::statusBarLiesOverFrame1()
{
    QWidget *bar = control(QStringLiteral("SB1"));
    QWidget *frame1 = control(QStringLiteral("Frame1"));
    // Frame1 starts at 300 twips, under the bar that ends at 375.
    const QPoint overlap(Twips::toPixels(3000, m_form.get()), Twips::toPixels(340, m_form.get()));
    QVERIFY(frame1->geometry().contains(overlap));
    QWidget *top = m_form->childAt(overlap);
    // childAt can return a panel inside the bar, so a descendant of the bar passes as well.
    QVERIFY(top == bar || bar->isAncestorOf(top));
}

void Form1Test::tooltipsSayTheKeys_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("toolTip");

    QTest::newRow("Text1") << "Text1" << QStringLiteral("<F2> pour modifier le Titre");
    QTest::newRow("Frame2")
        << "Frame2"
        << QStringLiteral("<F1> Aide <F2> Renommer <SUPPR.> Détruire <DBL-CLIC> = Explorateur");
    QTest::newRow("File1") << "File1" << QStringLiteral("Double Clic => Explorateur");
    // Dir1 and Drive1 have no tooltip at all.
    QTest::newRow("Dir1") << "Dir1" << QString();
    QTest::newRow("Drive1") << "Drive1" << QString();
}

void Form1Test::tooltipsSayTheKeys()
{
    QFETCH(QString, name);
    QFETCH(QString, toolTip);
    QCOMPARE(control(name)->toolTip(), toolTip);
}

void Form1Test::statusPanelsKeepTheirWidthsAndBoldFont()
{
    auto *bar = m_form->findChild<StatusBar *>(QStringLiteral("SB1"));
    QVERIFY(bar);
    QCOMPARE(bar->panelCount(), 3);
    QVERIFY(bar->font().bold());
    QCOMPARE(bar->font().pointSizeF(), 8.25);
    qInfo("status bar font: %s", qPrintable(QFontInfo(bar->font()).family()));

    // The widths of panels 1 to 3, in twips.
    const double widths[] = { 3510, 1440, 1440 };
    int previousRight = -1;
    for (int index = 1; index <= 3; ++index) {
        QLabel *panel = bar->panel(index);
        QVERIFY(panel);
        QCOMPARE(panel->objectName(), QStringLiteral("Panel%1").arg(index));
        QVERIFY(QFontInfo(panel->font()).bold());
        verifyTwips(panel->width(), widths[index - 1], panel, "panel width");
        // No panel is narrower than 1440 twips, less one pixel for rounding.
        QVERIFY(Twips::fromPixels(panel->width(), panel) >= 1440 - Twips::perPixel(panel));
        // Panels run left to right without overlapping, and each stays inside the bar's height and
        // width.
        QVERIFY(panel->x() > previousRight);
        QVERIFY(panel->geometry().bottom() < bar->height());
        previousRight = panel->geometry().right();
    }
    QVERIFY(previousRight < bar->width());
}

void Form1Test::statusPanelGrowsToShowItsText()
{
    auto *bar = qobject_cast<StatusBar *>(control(QStringLiteral("SB1")));
    QVERIFY(bar);
    const int firstWidth = bar->panel(1)->width();
    const int secondWidth = bar->panel(2)->width();
    // Wider than the panel, whatever the font the system gives it.
    QString wide = QStringLiteral("Taille: 10500*10500");
    // The text grows by one digit until it is wider than panel 2 in whatever font the system gives
    // it, so the test does not rest on a particular font's metrics.
    while (bar->panel(2)->fontMetrics().horizontalAdvance(wide) <= secondWidth)
        wide += u'0';

    m_form->setPanelText(2, wide);
    QLabel *second = bar->panel(2);
    QVERIFY(second->width() > secondWidth);
    // The label's contents, less its indent on both sides, must hold the whole text.
    QVERIFY(second->contentsRect().width() - 2 * second->indent()
        >= second->fontMetrics().horizontalAdvance(wide));
    // Panel 2's growth is taken from panel 1: if panel 2 grows by 30 pixels, panel 1 shrinks by
    // 30, and the bar's total width stays the same.
    QCOMPARE(bar->panel(1)->width(), firstWidth - (second->width() - secondWidth));
    // Panel 1 still keeps at least 1440 twips, less one pixel, after giving up that width.
    QVERIFY(Twips::fromPixels(bar->panel(1)->width(), bar) >= 1440 - Twips::perPixel(bar));

    // A short text gives both panels back their first widths.
    m_form->setPanelText(2, QStringLiteral("Taille: 15*15"));
    QCOMPARE(bar->panel(2)->width(), secondWidth);
    QCOMPARE(bar->panel(1)->width(), firstWidth);
}

void Form1Test::statusPanelsAreAddressedFromOne()
{
    auto *bar = m_form->findChild<StatusBar *>(QStringLiteral("SB1"));
    m_form->setPanelText(1, QStringLiteral("A.GIF"));
    m_form->setPanelText(3, QStringLiteral("Poids: 1 ko 024"));
    QCOMPARE(bar->panel(1)->text(), QStringLiteral("A.GIF"));
    // Panel 2 was never written, so it stays empty: index 1 and index 3 reach panels 1 and 3, not
    // 0 and 2.
    QCOMPARE(bar->panel(2)->text(), QString());
    QCOMPARE(bar->panel(3)->text(), QStringLiteral("Poids: 1 ko 024"));
    // Index 0 and index 4 fall outside 1 to 3 and throw Failure.
    QVERIFY_THROWS_EXCEPTION(Failure, m_form->setPanelText(0, QStringLiteral("x")));
    QVERIFY_THROWS_EXCEPTION(Failure, m_form->setPanelText(4, QStringLiteral("x")));
}

// --- Menu ---------------------------------------------------------------------

void Form1Test::hiddenMenuLeavesNoBarAndStaysAPopup()
{
    const QList<QMenuBar *> bars = m_form->findChildren<QMenuBar *>();
    for (const QMenuBar *bar : bars)
        QVERIFY(!bar->isVisible());
    // With no bar showing, SB1 sits at the top edge of the window.
    QCOMPARE(control(QStringLiteral("SB1"))->y(), 0);

    auto *menu = m_form->findChild<QMenu *>(QStringLiteral("mnuFILE"));
    QVERIFY(menu);
    QCOMPARE(menu->title(), QStringLiteral("&Fichier"));
    const QList<QAction *> actions = menu->actions();
    QCOMPARE(actions.size(), 4);
    const QStringList names { "mnuREN", "mnuDEL", "b", "mnuQUI" };
    const QStringList texts { "&Renommer", "&Supprimer", QString(), "&Quitter" };
    for (int i = 0; i < actions.size(); ++i) {
        QCOMPARE(actions.at(i)->objectName(), names.at(i));
        // The third entry, "b", is a separator and has no text to compare.
        QCOMPARE(actions.at(i)->isSeparator(), i == 2);
        if (!actions.at(i)->isSeparator())
            QCOMPARE(actions.at(i)->text(), texts.at(i));
        QVERIFY(actions.at(i)->isVisible());
    }

    // popupMenu shows the File menu even while the bar is hidden; closing it again raises no
    // event.
    m_form->popupMenu();
    QTRY_VERIFY(menu->isVisible());
    menu->close();
    QTRY_VERIFY(!menu->isVisible());
    QVERIFY(m_events.calls.isEmpty());
}

void Form1Test::visibleMenuSitsAboveTheInnerArea()
{
    const int innerHeight = m_form->height();
    m_form->setMenuVisible(true);
    auto *bar = m_form->findChild<QMenuBar *>();
    QVERIFY(bar && bar->isVisible());
    QCOMPARE(bar->actions().size(), 1);
    QVERIFY(bar->actions().first()->isVisible());
    // Showing the bar adds its height to the window and moves SB1 and Frame1 down by that height,
    // so the inner area keeps its size and its places.
    QCOMPARE(m_form->height(), innerHeight + bar->height());
    QCOMPARE(control(QStringLiteral("SB1"))->y(), bar->height());
    verifyTwips(
        control(QStringLiteral("Frame1"))->y() - bar->height(), 300, m_form.get(), "Frame1 top");

    // Hiding the bar again restores the first height and puts SB1 back at the top.
    m_form->setMenuVisible(false);
    QVERIFY(!bar->isVisible());
    QCOMPARE(m_form->height(), innerHeight);
    QCOMPARE(control(QStringLiteral("SB1"))->y(), 0);
}

void Form1Test::menuEntriesRaiseTheirEvents_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("mnuREN") << "mnuREN" << QStringList { "mnuRenClick" };
    QTest::newRow("mnuDEL") << "mnuDEL" << QStringList { "mnuDelClick" };
    QTest::newRow("mnuQUI") << "mnuQUI" << QStringList { "mnuQuiClick" };
    // Triggering the separator raises no event.
    QTest::newRow("b") << "b" << QStringList();
}

void Form1Test::menuEntriesRaiseTheirEvents()
{
    QFETCH(QString, action);
    QFETCH(QStringList, expected);

    auto *entry = m_form->findChild<QAction *>(action);
    QVERIFY(entry);
    entry->trigger();
    QCOMPARE(m_events.calls, expected);
}

// --- Events -------------------------------------------------------------------

// Runs one setter on the window showing `path` (a.gif, b.gif, c.gif) and checks
// `seen`, the drive|folder|file|index the event read while it ran.
using SetterCase = std::function<void(
    Form1 &form, RecordingEvents &events, const QString &path, const QString &seen)>;
// Q_DECLARE_METATYPE lets the std::function serve as a QTest data column.
Q_DECLARE_METATYPE(SetterCase)

void Form1Test::settersRaiseTheirEventBeforeReturning_data()
{
    QTest::addColumn<SetterCase>("setter");
    QTest::addColumn<QString>("expected");

    QTest::newRow("setDrive") << SetterCase(
        [](Form1 &form, RecordingEvents &, const QString &path, const QString &seen) {
            // The drive that holds the folder, in the form its system writes it.
            const QString drive = form.driveOf(path);
            QVERIFY(!drive.isEmpty());
            form.setDrive(drive);
            // seen is drive|folder|file|index, so section 0 is the drive the event read while it
            // ran.
            QCOMPARE(seen.section(QLatin1Char('|'), 0, 0), drive);
        }) << "drive1Change";
    QTest::newRow("setDirPath") << SetterCase(
        [](Form1 &form, RecordingEvents &, const QString &path, const QString &seen) {
            form.setDirPath(path);
            QCOMPARE(seen.section(QLatin1Char('|'), 1, 1), QDir::toNativeSeparators(path));
        }) << "dir1Change";
    QTest::newRow("setListIndex") << SetterCase(
        [](Form1 &form, RecordingEvents &, const QString &, const QString &seen) {
            form.setListIndex(1);
            // Sections 2 to 3 are the file name and index during the event, here "b.gif" at index
            // 1.
            QCOMPARE(seen.section(QLatin1Char('|'), 2, 3), QStringLiteral("b.gif|1"));
        }) << "file1Click";
    QTest::newRow("setListIndex none") << SetterCase(
        [](Form1 &form, RecordingEvents &events, const QString &, const QString &seen) {
            // Selecting b.gif first, then clearing the calls, leaves only the event raised by
            // moving to -1, which sees an empty name.
            form.setListIndex(1);
            events.calls.clear();
            form.setListIndex(-1);
            QCOMPARE(seen.section(QLatin1Char('|'), 2, 3), QStringLiteral("|-1"));
        }) << "file1Click";
    // setFilePath fills the list with the three files, selects none and raises no event, so the
    // expected call is empty.
    QTest::newRow("setFilePath") << SetterCase(
        [](Form1 &form, RecordingEvents &, const QString &path, const QString &) {
            form.setFilePath(path);
            QCOMPARE(form.listCount(), 3);
            QCOMPARE(form.listIndex(), -1);
        }) << QString();
}

// The controller's chain depends on each event seeing the new value, and on the
// event having run when the setter returns.
void Form1Test::settersRaiseTheirEventBeforeReturning()
{
    QFETCH(SetterCase, setter);
    QFETCH(QString, expected);

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    // Each file is created empty; opening it for writing is enough to create it.
    for (const char *name : { "a.gif", "b.gif", "c.gif" }) {
        QFile file(folder.filePath(QString::fromLatin1(name)));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    const QString path = QDir::cleanPath(folder.path());
    // Filling the list first, then clearing the calls, means only the setter's own event is
    // counted.
    m_form->setFilePath(path);
    m_events.calls.clear();

    QString seen;
    // The handler records the form's state at the moment the event runs; seen is passed to the
    // setter by reference, so the setter reads the value recorded during its own call.
    m_events.onEvent = [&](const QString &) {
        seen = QStringLiteral("%1|%2|%3|%4")
                   .arg(m_form->drive(), m_form->dirPath(), m_form->fileName())
                   .arg(m_form->listIndex());
    };

    setter(*m_form, m_events, path, seen);
    // A failed QVERIFY or QCOMPARE inside the lambda returns only from the lambda, so the test
    // stops here rather than adding a second failure.
    if (QTest::currentTestFailed())
        return;
    // An empty expected name means no event at all.
    const QStringList expectedCalls = expected.isEmpty() ? QStringList() : QStringList { expected };
    QCOMPARE(m_events.calls, expectedCalls);
}

void Form1Test::failingSetterThrowsAndRaisesNothing_data()
{
    QTest::addColumn<QString>("setter");
    QTest::newRow("setDrive") << "setDrive";
    QTest::newRow("setDirPath") << "setDirPath";
}

void Form1Test::failingSetterThrowsAndRaisesNothing()
{
    QFETCH(QString, setter);

    QTemporaryDir folder;
    // `gone` lies inside a folder that exists but is never created itself, so it is missing on
    // every system.
    const QString missing = folder.filePath(QStringLiteral("gone"));
    const QString drive = m_form->drive();
    const QString dir = m_form->dirPath();
    if (setter == QLatin1String("setDrive"))
        QVERIFY_THROWS_EXCEPTION(Failure, m_form->setDrive(missing));
    else
        QVERIFY_THROWS_EXCEPTION(Failure, m_form->setDirPath(missing));
    // A failing setter raises nothing and leaves both the drive and the folder as they were.
    QCOMPARE(m_events.calls, QStringList());
    QCOMPARE(m_form->drive(), drive);
    QCOMPARE(m_form->dirPath(), dir);
}

void Form1Test::listSignalsAreForwarded_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("signal");
    QTest::addColumn<int>("argument"); // -1: none
    QTest::addColumn<QString>("expected");

    QTest::newRow("Drive1 change")
        << "Drive1" << QByteArray("driveChanged") << -1 << "drive1Change";
    QTest::newRow("Dir1 change") << "Dir1" << QByteArray("pathChanged") << -1 << "dir1Change";
    QTest::newRow("File1 click") << "File1" << QByteArray("selectionMade") << -1 << "file1Click";
    QTest::newRow("File1 double-click")
        << "File1" << QByteArray("entryDoubleClicked") << -1 << "file1DoubleClick";
    QTest::newRow("File1 right button")
        << "File1" << QByteArray("mouseButtonPressed") << 2 << "file1MouseDown(2)";
    QTest::newRow("File1 left button")
        << "File1" << QByteArray("mouseButtonPressed") << 1 << "file1MouseDown(1)";
}

void Form1Test::listSignalsAreForwarded()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, signal);
    QFETCH(int, argument);
    QFETCH(QString, expected);

    QWidget *widget = control(name);
    // Each signal is invoked by name, as if the list had emitted it, with the mouse button as its
    // argument when the row gives one.
    if (argument < 0)
        QVERIFY(QMetaObject::invokeMethod(widget, signal.constData()));
    else
        QVERIFY(QMetaObject::invokeMethod(widget, signal.constData(), Q_ARG(int, argument)));
    QCOMPARE(m_events.calls, QStringList { expected });
}

void Form1Test::dir1OpenFailureIsForwarded()
{
    // The failure code and message go through unchanged, and the message appears in the recorded
    // call.
    QVERIFY(QMetaObject::invokeMethod(control(QStringLiteral("Dir1")), "openFailed",
        Q_ARG(int, Failure::PathNotFound),
        Q_ARG(QString, QStringLiteral("Dossier introuvable : /x"))));
    QCOMPARE(m_events.calls, QStringList { "dir1OpenFailed(Dossier introuvable : /x)" });
}

void Form1Test::frame2DoubleClickCountsOnlyAroundTheImage()
{
    QWidget *frame2 = control(QStringLiteral("Frame2"));
    QWidget *view = control(QStringLiteral("Gif89a1"));
    // A double click on the image itself raises nothing; only the frame around it counts.
    QTest::mouseDClick(view, Qt::LeftButton, Qt::NoModifier, QPoint(1, 1));
    QCOMPARE(m_events.calls, QStringList());

    // A right-button double click on the frame is ignored as well; only the left button raises
    // frame2DoubleClick.
    QTest::mouseDClick(frame2, Qt::RightButton, Qt::NoModifier, QPoint(8, 8));
    QCOMPARE(m_events.calls, QStringList());

    QTest::mouseDClick(frame2, Qt::LeftButton, Qt::NoModifier, QPoint(8, 8));
    QCOMPARE(m_events.calls, QStringList { "frame2DoubleClick" });
}

void Form1Test::frame2SizeIsReadInTwips()
{
    // The reported size is within one pixel of 3315 by 3135 twips.
    QVERIFY(qAbs(m_form->frame2Width() - 3315) <= Twips::perPixel(m_form.get()));
    QVERIFY(qAbs(m_form->frame2Height() - 3135) <= Twips::perPixel(m_form.get()));
    // What the controller centres against is what is on the screen.
    const QWidget *frame2 = control(QStringLiteral("Frame2"));
    // Turned back into pixels, the reported size is exactly Frame2's size on screen.
    QCOMPARE(Twips::toPixels(m_form->frame2Width(), frame2), frame2->width());
    QCOMPARE(Twips::toPixels(m_form->frame2Height(), frame2), frame2->height());
}

// --- Key preview --------------------------------------------------------------

void Form1Test::keyPreviewReportsCodeAndShiftOnce_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("expected");

    // In the expected text Shift counts 1, Ctrl 2 and Alt 4, so the three together give 7.
    const int shift = Qt::ShiftModifier;
    const int ctrl = Qt::ControlModifier;
    const int alt = Qt::AltModifier;
    QTest::newRow("Delete in File1") << "File1" << int(Qt::Key_Delete) << 0 << "46,0";
    QTest::newRow("Shift+Delete") << "File1" << int(Qt::Key_Delete) << shift << "46,1";
    QTest::newRow("F1 in File1") << "File1" << int(Qt::Key_F1) << 0 << "112,0";
    QTest::newRow("Ctrl+F1") << "File1" << int(Qt::Key_F1) << ctrl << "112,2";
    QTest::newRow("Alt+F2") << "File1" << int(Qt::Key_F2) << alt << "113,4";
    QTest::newRow("Shift+Ctrl+Alt+F2")
        << "File1" << int(Qt::Key_F2) << (shift | ctrl | alt) << "113,7";
    QTest::newRow("F1 in Text1") << "Text1" << int(Qt::Key_F1) << 0 << "112,0";
    QTest::newRow("F2 in Dir1") << "Dir1" << int(Qt::Key_F2) << 0 << "113,0";
    QTest::newRow("Delete in Drive1") << "Drive1" << int(Qt::Key_Delete) << 0 << "46,0";
    QTest::newRow("period in Text1") << "Text1" << int(Qt::Key_Period) << 0 << "190,0";
    QTest::newRow("Q in Text1") << "Text1" << int(Qt::Key_Q) << shift << "81,1";
}

void Form1Test::keyPreviewReportsCodeAndShiftOnce()
{
    QFETCH(QString, target);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, expected);

    QWidget *widget = control(target);
    widget->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), widget);
    QTest::keyClick(widget, static_cast<Qt::Key>(key), Qt::KeyboardModifiers(QFlag(modifiers)));
    // A key no control takes travels up to Frame1 and Form1: one event all the
    // same. The modifier keys pressed around it are keys of their own.
    const QString call = QStringLiteral("form1KeyDown(%1)").arg(expected);
    // `code` is the call's text up to and including its first comma, so the filter catches every
    // preview of that key whatever its modifiers, and exactly one must be the expected call.
    const QString code = call.section(QLatin1Char(','), 0, 0) + QLatin1Char(',');
    QCOMPARE(m_events.calls.filter(code), QStringList { call });
    // Any other preview must match this pattern, or the row fails and shows that call's text.
    const QRegularExpression modifierKey(QStringLiteral("^form1KeyDown\\((16|17|18),\\d\\)$"));
    for (const QString &other : m_events.calls.filter(QStringLiteral("form1KeyDown")))
        QVERIFY2(other == call || modifierKey.match(other).hasMatch(), qPrintable(other));
}

void Form1Test::previewedKeyStillReachesTheFocusedControl()
{
    auto *text1 = m_form->findChild<QLineEdit *>(QStringLiteral("Text1"));
    m_form->setText1(QStringLiteral("abc"));
    text1->setFocus();
    text1->setCursorPosition(0);
    QString seenDuringPreview;
    m_events.onEvent = [&](const QString &) { seenDuringPreview = m_form->text1(); };

    // The preview runs before the edit handles Delete: during the event the text is still "abc",
    // and afterwards Delete has removed the "a".
    QTest::keyClick(text1, Qt::Key_Delete);
    QCOMPARE(m_events.calls, QStringList { "form1KeyDown(46,0)" });
    QCOMPARE(seenDuringPreview, QStringLiteral("abc"));
    QCOMPARE(m_form->text1(), QStringLiteral("bc"));

    // X still reaches the edit and goes in at the cursor, still at position 0 after the delete.
    QTest::keyClick(text1, Qt::Key_X);
    QCOMPARE(m_events.calls.last(), QStringLiteral("form1KeyDown(88,0)"));
    QCOMPARE(m_form->text1(), QStringLiteral("xbc"));
}

// A key the preview takes reaches neither the focused control nor the file
// list's own key-down; the path box's focus is told apart from the others'.
void Form1Test::consumedKeyGoesNoFurther()
{
    auto *text1 = m_form->findChild<QLineEdit *>(QStringLiteral("Text1"));
    m_form->setText1(QStringLiteral("abc"));
    text1->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), text1);
    QVERIFY(m_form->pathBoxHasFocus());
    text1->setCursorPosition(3);
    m_events.onEvent = [&](const QString &call) {
        // Only Space is consumed: it never reaches Text1, while X does, giving "abcx".
        if (call == QStringLiteral("form1KeyDown(32,0)"))
            m_form->consumeKey();
    };
    QTest::keyClick(text1, Qt::Key_Space);
    QTest::keyClick(text1, Qt::Key_X);
    QCOMPARE(m_form->text1(), QStringLiteral("abcx"));

    QWidget *file1 = control(QStringLiteral("File1"));
    file1->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), file1);
    QVERIFY(!m_form->pathBoxHasFocus());
    m_events.calls.clear();
    // The handler still consumes Space, so in File1 only the preview is recorded and the list's
    // own key-down is not raised.
    QTest::keyClick(file1, Qt::Key_Space);
    QCOMPARE(m_events.calls, QStringList { "form1KeyDown(32,0)" });
}

void Form1Test::heldKeyIsPreviewedOnce()
{
    QWidget *file1 = control(QStringLiteral("File1"));
    QKeyEvent first(QEvent::KeyPress, Qt::Key_F2, Qt::NoModifier);
    // The last argument marks the event as an automatic repeat.
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_F2, Qt::NoModifier, QString(), true);
    QApplication::sendEvent(file1, &first);
    QApplication::sendEvent(file1, &repeat);
    QApplication::sendEvent(file1, &repeat);
    // The first press raises the preview and File1's key-down; the two repeats raise neither.
    QCOMPARE(m_events.calls, (QStringList { "form1KeyDown(113,0)", "file1KeyDown(113,0)" }));
}

void Form1Test::fileListKeysFollowThePreview_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("Return in File1")
        << "File1" << 0 << QStringList { "form1KeyDown(13,0)", "file1KeyDown(13,0)" };
    QTest::newRow("Ctrl+Return in File1")
        << "File1" << int(Qt::ControlModifier)
        << QStringList { "form1KeyDown(13,2)", "file1KeyDown(13,2)" };
    // Outside File1 only the preview is raised.
    QTest::newRow("Return in Text1") << "Text1" << 0 << QStringList { "form1KeyDown(13,0)" };
    QTest::newRow("Return in Dir1") << "Dir1" << 0 << QStringList { "form1KeyDown(13,0)" };
}

// The file list's own key-down comes after the window's preview, and only
// while the list has the focus.
void Form1Test::fileListKeysFollowThePreview()
{
    QFETCH(QString, target);
    QFETCH(int, modifiers);
    QFETCH(QStringList, expected);

    QWidget *widget = control(target);
    widget->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), widget);
    // sendEvent delivers the press directly, with no release and none of the modifier-key presses
    // that keyClick adds.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::KeyboardModifiers(QFlag(modifiers)));
    QApplication::sendEvent(widget, &press);
    QCOMPARE(m_events.calls, expected);
}

// The rename input box and the message boxes are windows of their own, some of
// them children of the main window: their keys start no second command.
void Form1Test::keysOfAnotherWindowAreNotPreviewed()
{
    // The dialog is a modal child of the window, as some of the message boxes are.
    QDialog dialog(m_form.get());
    auto *edit = new QLineEdit(QStringLiteral("xy"), &dialog);
    (new QVBoxLayout(&dialog))->addWidget(edit);
    dialog.setModal(true);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    edit->setFocus();
    edit->setCursorPosition(0);

    // None of the three keys is previewed, and Delete still works in the dialog's own edit,
    // turning "xy" into "y".
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClick(edit, Qt::Key_F1);
    QTest::keyClick(edit, Qt::Key_F2);
    QCOMPARE(m_events.calls, QStringList());
    QCOMPARE(edit->text(), QStringLiteral("y"));
}

// --- Closing ------------------------------------------------------------------

void Form1Test::copyKeyIsTheWindowsAlone_data()
{
    QTest::addColumn<QString>("target");

    QTest::newRow("folder list on a row") << "Dir1";
    QTest::newRow("path box with a selection") << "Text1";
    QTest::newRow("file list") << "File1";
    QTest::newRow("drive list") << "Drive1";
}

// Ctrl+C puts the selected GIF on the clipboard wherever the focus is: the
// key reaches the controller, and no control copies its own text over it.
void Form1Test::copyKeyIsTheWindowsAlone()
{
    QFETCH(QString, target);

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    // The subfolder gives Dir1 a row to select.
    QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("sous-dossier")));
    QFile gif(folder.filePath(QStringLiteral("a.gif")));
    QVERIFY(gif.open(QIODevice::WriteOnly));
    gif.close();
    m_form->setDirPath(folder.path());
    m_form->setFilePath(folder.path());
    m_form->setListIndex(0);
    m_form->setText1(QStringLiteral("texte du chemin"));
    m_form->findChild<QLineEdit *>(QStringLiteral("Text1"))->selectAll();
    auto *dir1 = m_form->findChild<QListWidget *>(QStringLiteral("Dir1"));
    QVERIFY(dir1 && dir1->count() > 0);
    // Selecting Dir1's last row, and all of Text1's text, gives each control something it could
    // copy.
    dir1->setCurrentRow(dir1->count() - 1);
    // A known text is put on the clipboard first; finding it unchanged afterwards shows that no
    // control copied its own selection over it.
    QGuiApplication::clipboard()->setText(QStringLiteral("avant"));
    m_events.calls.clear();

    QWidget *widget = control(target);
    widget->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), widget);
    QTest::keyClick(widget, Qt::Key_C, Qt::ControlModifier);

    // Exactly one preview of C, with Ctrl, reached the events.
    QCOMPARE(m_events.calls.filter(QStringLiteral("form1KeyDown(67,")),
        QStringList { QStringLiteral("form1KeyDown(67,2)") });
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("avant"));
}

void Form1Test::closingUnloadsOnce_data()
{
    QTest::addColumn<bool>("byMenu");
    QTest::newRow("close button") << false;
    QTest::newRow("mnuQUI") << true;
}

void Form1Test::closingUnloadsOnce()
{
    QFETCH(bool, byMenu);

    if (byMenu)
        m_form->closeWindow();
    else
        QVERIFY(m_form->close());
    // Either way of closing raises form1Unload once and hides the window.
    QCOMPARE(m_events.calls, QStringList { "form1Unload" });
    QVERIFY(!m_form->isVisible());

    // Closing a window that is already closed raises no second unload.
    m_form->closeWindow();
    QCOMPARE(m_events.calls, QStringList { "form1Unload" });
}

void Form1Test::controlsHaveFrenchNamesAndRoles_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("role");
    QTest::addColumn<QString>("accessibleName");

    QTest::newRow("window") << "Form1" << int(QAccessible::Window) << "Vimbrel";
    QTest::newRow("folders") << "Dir1" << int(QAccessible::List) << "Dossiers";
    QTest::newRow("files") << "File1" << int(QAccessible::List) << "Fichiers GIF";
    QTest::newRow("drives") << "Drive1" << int(QAccessible::ComboBox) << "Lecteur";
    QTest::newRow("path box") << "Text1" << int(QAccessible::EditableText) << "Chemin du GIF";
    QTest::newRow("status bar") << "SB1" << int(QAccessible::StatusBar) << "Barre d'état";
    QTest::newRow("preview") << "Gif89a1" << int(QAccessible::Animation) << "Aperçu";
}

// What a screen reader is told about each control.
void Form1Test::controlsHaveFrenchNamesAndRoles()
{
    QFETCH(QString, name);
    QFETCH(int, role);
    QFETCH(QString, accessibleName);

    // The interface Qt builds for the control is what a screen reader reads, so role and name are
    // checked there.
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(control(name));
    QVERIFY(face);
    QCOMPARE(int(face->role()), role);
    QCOMPARE(face->text(QAccessible::Name), accessibleName);
}

// A reader says a drop-down list's name, then its value, the text it shows.
// Qt names the list by that text, so that the name was lost.
void Form1Test::theDriveBoxIsNamedAndTellsItsDrive()
{
    auto *drives = qobject_cast<QComboBox *>(control(QStringLiteral("Drive1")));
    QVERIFY(drives);
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(drives);
    QCOMPARE(face->text(QAccessible::Name), QStringLiteral("Lecteur"));
    QVERIFY(!drives->currentText().isEmpty());
    QCOMPARE(face->text(QAccessible::Value), drives->currentText());
    QAccessibleTextInterface *text = face->textInterface();
    QVERIFY(text);
    // The text interface gives the whole drive text, from 0 to characterCount, the same text as
    // the value.
    QCOMPARE(text->text(0, text->characterCount()), drives->currentText());
}

// A reader joins a line's runs of text attributes into what it says: the runs
// must cover the whole line, or its last letter is lost.
void Form1Test::aLineOfTextIsOneRunOfAttributes()
{
    const QString path = QStringLiteral("/tmp/gifs/chat.gif");
    m_form->setText1(path);
    QAccessibleTextInterface *text
        = QAccessible::queryAccessibleInterface(control(QStringLiteral("Text1")))->textInterface();
    QVERIFY(text);
    QCOMPARE(text->characterCount(), int(path.size()));
    // At both the first and the last offset the attribute run must span the whole line, 0 to 18
    // for "/tmp/gifs/chat.gif".
    for (const int offset : { 0, int(path.size()) - 1 }) {
        int start = -1;
        int end = -1;
        text->attributes(offset, &start, &end);
        QCOMPARE(start, 0);
        QCOMPARE(end, int(path.size()));
    }
    QCOMPARE(text->text(0, text->characterCount()), path);
}

// Only what has the focus says it has: the current entry of the list without
// the focus is not focused. The entry of the GIF on show carries its size and
// weight, since the preview takes no focus.
void Form1Test::onlyTheFocusedListsEntryIsFocused()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = QDir::cleanPath(folder.path());
    const QString gif = folder.filePath(QStringLiteral("b.gif"));
    QFile file(gif);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QByteArray("GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\x00\x00\x00\x00\x00"
                          ",\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00;",
        35));
    // Pads b.gif to 2048 bytes, which the description gives as "2 kilo-octets".
    file.write(QByteArray(2048 - 35, '\0'));
    file.close();
    // a.gif is an empty file listed ahead of b.gif, which leaves b.gif at index 1.
    QVERIFY(QFile(folder.filePath(QStringLiteral("a.gif"))).open(QIODevice::WriteOnly));
    m_form->setDirPath(path);
    m_form->setFilePath(path);
    m_form->setListIndex(1);
    m_form->setGifPath(gif);

    QWidget *dirs = control(QStringLiteral("Dir1"));
    QWidget *files = control(QStringLiteral("File1"));
    QAccessibleInterface *dirList = QAccessible::queryAccessibleInterface(dirs);
    QAccessibleInterface *fileList = QAccessible::queryAccessibleInterface(files);
    // Counts the entries of a list whose accessible state says they are focused.
    const auto focusedEntries = [](QAccessibleInterface *list) {
        int focused = 0;
        for (int i = 0; i < list->childCount(); ++i)
            focused += list->child(i)->state().focused ? 1 : 0;
        return focused;
    };
    QCOMPARE(fileList->childCount(), 2);
    QAccessibleInterface *shown = fileList->child(1);
    files->setFocus();
    QTRY_VERIFY(files->hasFocus());
    // With File1 focused, the entry on show is both focused and selected, and it is the list's
    // focus child.
    QVERIFY(shown->state().focused);
    QVERIFY(shown->state().selected);
    QCOMPARE(fileList->focusChild(), shown);
    QCOMPARE(focusedEntries(dirList), 0);

    dirs->setFocus();
    QTRY_VERIFY(dirs->hasFocus());
    // Moving the focus to Dir1 takes the focused state from File1's entries and gives it to
    // exactly one entry of Dir1.
    QCOMPARE(focusedEntries(fileList), 0);
    QCOMPARE(focusedEntries(dirList), 1);
    QCOMPARE(fileList->focusChild(), nullptr);

    QCOMPARE(shown->text(QAccessible::Name), QStringLiteral("b.gif"));
    QCOMPARE(shown->text(QAccessible::Description), QStringLiteral("1 × 1 pixels, 2 kilo-octets"));
    // a.gif is not on show, so its entry has no description.
    QCOMPARE(fileList->child(0)->text(QAccessible::Description), QString());
    QCOMPARE(fileList->indexOfChild(shown), 1);
    // The entry keeps its place in the list after the focus moves away.
    QCOMPARE(fileList->child(1), shown);
}

// The status line's panels are known by their text, so a new name, size and
// weight are read out; the preview is named by its file and described by its
// size and weight. (Offscreen there is no bridge to carry the change events; the AT-SPI
// end-to-end test hears them.)
void Form1Test::statusPanelsAndPreviewTellWhatTheyShow()
{
    auto *bar = m_form->findChild<StatusBar *>(QStringLiteral("SB1"));
    m_form->setPanelText(1, QStringLiteral("Nom: chat.gif"));
    m_form->setPanelText(2, QStringLiteral("Taille: 15*15"));
    for (const int index : { 1, 2 }) {
        QAccessibleInterface *panel = QAccessible::queryAccessibleInterface(bar->panel(index));
        // Each panel is named by the text it shows, and its accessible parent is the status bar.
        QCOMPARE(panel->text(QAccessible::Name), bar->panelText(index));
        QCOMPARE(panel->parent()->role(), QAccessible::StatusBar);
    }

    // The smallest GIF: one pixel.
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("chat.gif"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QByteArray("GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\x00\x00\x00\x00\x00"
                          ",\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00;",
        35));
    file.close();
    QAccessibleInterface *preview
        = QAccessible::queryAccessibleInterface(control(QStringLiteral("Gif89a1")));
    m_form->setGifPath(path);
    QCOMPARE(preview->text(QAccessible::Name), QStringLiteral("chat.gif"));
    // 35 bytes is the length just written; the file is not padded this time.
    QCOMPARE(preview->text(QAccessible::Description), QStringLiteral("1 × 1 pixels, 35 octets"));

    // A missing file is still named after its file name, and the description says it cannot be
    // read.
    m_form->setGifPath(folder.filePath(QStringLiteral("absent.gif")));
    QCOMPARE(preview->text(QAccessible::Name), QStringLiteral("absent.gif"));
    QCOMPARE(preview->text(QAccessible::Description), QStringLiteral("GIF illisible"));
}

// The selection of the list that has the focus stands out from the other's.
void Form1Test::theFocusedListShowsItsSelectionAlone()
{
    QWidget *dirs = control(QStringLiteral("Dir1"));
    QWidget *files = control(QStringLiteral("File1"));
    const auto highlight = [](QWidget *list) { return list->palette().color(QPalette::Highlight); };

    files->setFocus();
    QTRY_VERIFY(files->hasFocus());
    const QColor focused = highlight(files);
    const QColor unfocused = highlight(dirs);
    // The focused list's highlight differs from the other list's, and is the application palette's
    // own highlight colour.
    QVERIFY(focused != unfocused);
    QCOMPARE(focused, QApplication::palette(files).color(QPalette::Highlight));

    dirs->setFocus();
    QTRY_VERIFY(dirs->hasFocus());
    QCOMPARE(highlight(dirs), focused);
    QCOMPARE(highlight(files), unfocused);

    control(QStringLiteral("Text1"))->setFocus();
    // QTRY_COMPARE waits, since the palette may change only after the focus change has been
    // handled; once Text1 has the focus, neither list shows the focused highlight.
    QTRY_COMPARE(highlight(dirs), unfocused);
    QCOMPARE(highlight(files), unfocused);
}

// QTEST_MAIN makes a full application, needed here for widgets, focus, the clipboard and
// accessibility.
QTEST_MAIN(Form1Test)
#include "Form1Test.moc"
