// SPDX-License-Identifier: GPL-3.0-or-later

#include "KeyCodes.h"

#include <QtTest>

// Data-driven QtTest cases for KeyCodes. Each _data slot fills a table, and QtTest runs the
// matching test slot once per row. QFETCH finds each value by its column name, and the declared
// type must be exactly int.
class KeyCodesTest : public QObject
{
    Q_OBJECT

private slots:
    void keyCodesFollowTheVirtualKeyNumbers_data();
    void keyCodesFollowTheVirtualKeyNumbers();
    void shiftStateHasOneBitPerModifier_data();
    void shiftStateHasOneBitPerModifier();
};

void KeyCodesTest::keyCodesFollowTheVirtualKeyNumbers_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("code");

    // The keypad flag changes the code only for some keys. Keypad 5 gives 101 instead of 53, and
    // keypad period gives 110 instead of 190. Keypad Delete and keypad Enter keep 46 and 13.
    const int keypad = Qt::KeypadModifier;
    QTest::newRow("A") << int(Qt::Key_A) << 0 << 65;
    QTest::newRow("Z") << int(Qt::Key_Z) << 0 << 90;
    QTest::newRow("0") << int(Qt::Key_0) << 0 << 48;
    QTest::newRow("9") << int(Qt::Key_9) << 0 << 57;
    QTest::newRow("keypad 5") << int(Qt::Key_5) << keypad << 101;
    QTest::newRow("period") << int(Qt::Key_Period) << 0 << 190;
    QTest::newRow("keypad period") << int(Qt::Key_Period) << keypad << 110;
    QTest::newRow("keypad Delete") << int(Qt::Key_Delete) << keypad << 46;
    QTest::newRow("F1") << int(Qt::Key_F1) << 0 << 112;
    QTest::newRow("F2") << int(Qt::Key_F2) << 0 << 113;
    QTest::newRow("F10") << int(Qt::Key_F10) << 0 << 121;
    QTest::newRow("F12") << int(Qt::Key_F12) << 0 << 123;
    QTest::newRow("C") << int(Qt::Key_C) << 0 << 67;
    QTest::newRow("Delete") << int(Qt::Key_Delete) << 0 << 46;
    QTest::newRow("Menu") << int(Qt::Key_Menu) << 0 << 93;
    QTest::newRow("Escape") << int(Qt::Key_Escape) << 0 << 27;
    QTest::newRow("Return") << int(Qt::Key_Return) << 0 << 13;
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << keypad << 13;
    QTest::newRow("Left") << int(Qt::Key_Left) << 0 << 37;
    // Pressing Shift alone still brings the Shift modifier with it, and the key itself maps to 16.
    QTest::newRow("Shift alone") << int(Qt::Key_Shift) << int(Qt::ShiftModifier) << 16;
    // A key with no virtual-key number maps to 0, not to an error.
    QTest::newRow("no number") << int(Qt::Key_Eacute) << 0 << 0;
}

void KeyCodesTest::keyCodesFollowTheVirtualKeyNumbers()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, code);
    // The table holds plain ints, so the modifiers are turned back into flags through QFlag before
    // the call.
    QCOMPARE(KeyCodes::fromQtKey(key, Qt::KeyboardModifiers(QFlag(modifiers))), code);
}

// The controller tells Ctrl+Z from Ctrl+Shift+Z by these bits alone; the
// keypad flag is no shift.
void KeyCodesTest::shiftStateHasOneBitPerModifier_data()
{
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("shift");

    // Shift is 1, Ctrl is 2 and Alt is 4, and they add up. Ctrl+Shift gives 2+1 = 3, and all three
    // give 7. Meta and the keypad flag add nothing.
    QTest::newRow("none") << 0 << 0;
    QTest::newRow("Shift") << int(Qt::ShiftModifier) << 1;
    QTest::newRow("Ctrl") << int(Qt::ControlModifier) << 2;
    QTest::newRow("Alt") << int(Qt::AltModifier) << 4;
    QTest::newRow("Ctrl+Shift") << int(Qt::ControlModifier | Qt::ShiftModifier) << 3;
    QTest::newRow("all three") << int(Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)
                               << 7;
    QTest::newRow("keypad") << int(Qt::KeypadModifier) << 0;
    QTest::newRow("Meta") << int(Qt::MetaModifier) << 0;
}

void KeyCodesTest::shiftStateHasOneBitPerModifier()
{
    QFETCH(int, modifiers);
    QFETCH(int, shift);
    QCOMPARE(KeyCodes::shiftState(Qt::KeyboardModifiers(QFlag(modifiers))), shift);
}

// No QApplication is made, because both conversions are tested as plain functions.
QTEST_APPLESS_MAIN(KeyCodesTest)
#include "KeyCodesTest.moc"
