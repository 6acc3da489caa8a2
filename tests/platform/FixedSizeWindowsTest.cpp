// SPDX-License-Identifier: GPL-3.0-or-later

#include "FixedSizeWindows.h"

#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QWindow>

#include <functional>
#include <memory>

// A maximize that a title bar asks for a fixed-size window (as Qt's own title
// bar on Wayland does, whatever the flags) leaves the window as it was.
class FixedSizeWindowsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void maximizeLeavesAFixedWindowAsItWas_data();
    void maximizeLeavesAFixedWindowAsItWas();
    void aStaleNormalStateKeepsTheGuard();
    void aResizableWindowStaysMaximized();

private:
    FixedSizeWindows *m_guard = nullptr;
};

using MakeWindow = std::function<QWidget *()>;
Q_DECLARE_METATYPE(MakeWindow)

void FixedSizeWindowsTest::initTestCase()
{
    m_guard = new FixedSizeWindows(qApp);
    qApp->installEventFilter(m_guard);
}

void FixedSizeWindowsTest::maximizeLeavesAFixedWindowAsItWas_data()
{
    QTest::addColumn<MakeWindow>("make");

    QTest::newRow("fixed-size window") << MakeWindow([] {
        auto *window = new QWidget;
        window->setFixedSize(430, 303);
        return window;
    });
    QTest::newRow("message box") << MakeWindow([] {
        auto *box = new QMessageBox(QMessageBox::Information, QStringLiteral("***{:-) Kénavo"),
            QStringLiteral("Au revoir"), QMessageBox::Ok);
        return box;
    });
}

void FixedSizeWindowsTest::maximizeLeavesAFixedWindowAsItWas()
{
    QFETCH(MakeWindow, make);
    const std::unique_ptr<QWidget> window(make());
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    const QSize size = window->size();
    QCOMPARE(window->minimumSize(), size);
    QCOMPARE(window->maximumSize(), size);

    // What the title bar's button does.
    window->windowHandle()->setWindowStates(Qt::WindowMaximized);

    QTRY_VERIFY(!window->windowHandle()->windowStates().testFlag(Qt::WindowMaximized));
    QTRY_COMPARE(window->maximumSize(), size);
    QVERIFY(!window->isMaximized());
    QCOMPARE(window->size(), size);
    QCOMPARE(window->minimumSize(), size);
    QVERIFY(window->isVisible());

    // And again: the window is not left half-guarded after the first time.
    window->windowHandle()->setWindowStates(Qt::WindowMaximized);
    QTRY_VERIFY(!window->windowHandle()->windowStates().testFlag(Qt::WindowMaximized));
    QTRY_COMPARE(window->maximumSize(), size);
    QCOMPARE(window->size(), size);
}

// The compositor's word on an older state (a focus change it acknowledges)
// can reach the window after the title bar has asked for maximize and before
// the compositor answers: the limit must still be lifted when the answer
// comes, since the compositor's size is bound by it on arrival.
void FixedSizeWindowsTest::aStaleNormalStateKeepsTheGuard()
{
    QWidget window;
    window.setFixedSize(430, 303);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QWindow *handle = window.windowHandle();

    // The older word, queued in the window system...
    handle->setWindowStates(Qt::WindowNoState);
    // ...then the title bar's request as the window sees it when the
    // compositor has not answered yet.
    emit handle->windowStateChanged(Qt::WindowMaximized);
    QTest::qWait(50);
    QCOMPARE(window.maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));

    // The compositor's answer.
    handle->setWindowStates(Qt::WindowMaximized);
    QTRY_VERIFY(!handle->windowStates().testFlag(Qt::WindowMaximized));
    QTRY_COMPARE(window.maximumSize(), QSize(430, 303));
    QVERIFY(!window.isMaximized());
    QCOMPARE(window.size(), QSize(430, 303));
}

void FixedSizeWindowsTest::aResizableWindowStaysMaximized()
{
    QWidget window;
    window.resize(300, 200);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    window.windowHandle()->setWindowStates(Qt::WindowMaximized);

    QTRY_VERIFY(window.isMaximized());
    QTest::qWait(50);
    QVERIFY(window.isMaximized());
    QVERIFY(window.size() != QSize(300, 200));
}

QTEST_MAIN(FixedSizeWindowsTest)
#include "FixedSizeWindowsTest.moc"
