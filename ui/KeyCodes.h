// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "WindowCodes.h"

#include <Qt>

// Qt's keys and modifiers as the window's key preview reports them: the
// virtual-key numbers and shift bits of WindowCodes.h.
namespace KeyCodes {

// 0 for a key that has no virtual-key number.
int fromQtKey(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
int shiftState(Qt::KeyboardModifiers modifiers);

} // namespace KeyCodes
