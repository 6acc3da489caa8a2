// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <Qt>

// Key-down codes and shift state as the window's key preview reports them:
// Windows virtual-key numbers (Delete 46, F1 112, F2 113, A to Z 65 to 90...)
// and the shift bits 1 Shift, 2 Ctrl, 4 Alt.
namespace KeyCodes {

enum ShiftBit {
    ShiftMask = 1,
    CtrlMask = 2,
    AltMask = 4,
};

// 0 for a key that has no virtual-key number.
int fromQtKey(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
int shiftState(Qt::KeyboardModifiers modifiers);

} // namespace KeyCodes
