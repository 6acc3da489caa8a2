// SPDX-License-Identifier: GPL-3.0-or-later

#include "BusyCursor.h"

#include <QCursor>
#include <QGuiApplication>
#include <QtTest>

namespace {

bool waitCursorShown()
{
    const QCursor *cursor = QGuiApplication::overrideCursor();
    return cursor && cursor->shape() == Qt::WaitCursor;
}

} // namespace

// The wait cursor comes only for work that outlasts the delay, stays while the
// outermost work goes on, and goes with it.
class BusyCursorTest : public QObject
{
    Q_OBJECT

private slots:
    void quickWorkLeavesTheCursorAlone();
    void longWorkShowsItUntilTheOutermostEnds();
    void eachLongWorkShowsItAgain();
};

void BusyCursorTest::quickWorkLeavesTheCursorAlone()
{
    {
        const BusyCursor busy(60 * 60 * 1000);
        BusyCursor::stillBusy();
        QVERIFY(!waitCursorShown());
    }
    QVERIFY(!waitCursorShown());
}

void BusyCursorTest::longWorkShowsItUntilTheOutermostEnds()
{
    {
        const BusyCursor outer(0);
        QVERIFY(!waitCursorShown()); // not before the work says it is still at it
        {
            // Nested work runs on the outer clock, whatever its own delay.
            const BusyCursor inner(60 * 60 * 1000);
            BusyCursor::stillBusy();
            QVERIFY(waitCursorShown());
            BusyCursor::stillBusy();
        }
        QVERIFY(waitCursorShown());
    }
    QVERIFY(!waitCursorShown());
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
}

void BusyCursorTest::eachLongWorkShowsItAgain()
{
    for (int i = 0; i < 2; ++i) {
        {
            const BusyCursor busy(0);
            BusyCursor::stillBusy();
            QVERIFY(waitCursorShown());
        }
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    }
}

QTEST_MAIN(BusyCursorTest)
#include "BusyCursorTest.moc"
