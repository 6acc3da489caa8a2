// SPDX-License-Identifier: GPL-3.0-or-later

#include "KeyCodes.h"

#include <iterator>

namespace KeyCodes {

namespace {

    // Pairs a Qt key code with the virtual-key number reported for it; the same Qt key may appear
    // in both tables with different numbers.
    struct KeyEntry
    {
        int qtKey;
        int code;
    };

    // Keys whose number is not their Qt code. Punctuation takes the number of the
    // key that carries it on a US keyboard, as Windows reports it.
    constexpr KeyEntry Keys[] = {
        { Qt::Key_Backspace, 8 },
        { Qt::Key_Tab, 9 },
        { Qt::Key_Backtab, 9 },
        { Qt::Key_Clear, 12 },
        { Qt::Key_Return, 13 },
        { Qt::Key_Enter, 13 },
        { Qt::Key_Shift, 16 },
        { Qt::Key_Control, 17 },
        { Qt::Key_Alt, 18 },
        { Qt::Key_AltGr, 18 },
        { Qt::Key_Pause, 19 },
        { Qt::Key_CapsLock, 20 },
        { Qt::Key_Escape, 27 },
        { Qt::Key_Space, 32 },
        { Qt::Key_PageUp, 33 },
        { Qt::Key_PageDown, 34 },
        { Qt::Key_End, 35 },
        { Qt::Key_Home, 36 },
        { Qt::Key_Left, 37 },
        { Qt::Key_Up, 38 },
        { Qt::Key_Right, 39 },
        { Qt::Key_Down, 40 },
        { Qt::Key_Select, 41 },
        { Qt::Key_Print, 44 },
        { Qt::Key_Insert, 45 },
        { Qt::Key_Delete, VirtualKey::Delete },
        { Qt::Key_Help, 47 },
        { Qt::Key_Meta, 91 },
        { Qt::Key_Super_L, 91 },
        { Qt::Key_Super_R, 92 },
        { Qt::Key_Menu, VirtualKey::Menu },
        { Qt::Key_Sleep, 95 },
        { Qt::Key_NumLock, 144 },
        { Qt::Key_ScrollLock, 145 },
        { Qt::Key_Semicolon, 186 },
        { Qt::Key_Colon, 186 },
        { Qt::Key_Equal, 187 },
        { Qt::Key_Plus, 187 },
        { Qt::Key_Comma, 188 },
        { Qt::Key_Less, 188 },
        { Qt::Key_Minus, 189 },
        { Qt::Key_Underscore, 189 },
        { Qt::Key_Period, 190 },
        { Qt::Key_Greater, 190 },
        { Qt::Key_Slash, 191 },
        { Qt::Key_Question, 191 },
        { Qt::Key_QuoteLeft, 192 },
        { Qt::Key_AsciiTilde, 192 },
        { Qt::Key_BracketLeft, 219 },
        { Qt::Key_BraceLeft, 219 },
        { Qt::Key_Backslash, 220 },
        { Qt::Key_Bar, 220 },
        { Qt::Key_BracketRight, 221 },
        { Qt::Key_BraceRight, 221 },
        { Qt::Key_Apostrophe, 222 },
        { Qt::Key_QuoteDbl, 222 },
    };

    // The numeric keypad has numbers of its own.
    constexpr KeyEntry KeypadKeys[] = {
        { Qt::Key_Asterisk, 106 },
        { Qt::Key_Plus, 107 },
        { Qt::Key_Minus, 109 },
        { Qt::Key_Period, 110 },
        { Qt::Key_Comma, 110 },
        { Qt::Key_Slash, 111 },
    };

    // Scans the table from the start, so the first entry for a key wins; 0 means the key is not in
    // the table, and fromQtKey uses it both as its own "no number" result and as the cue to fall
    // back to the main table.
    int lookUp(const KeyEntry *begin, const KeyEntry *end, int key)
    {
        for (const KeyEntry *entry = begin; entry != end; ++entry) {
            if (entry->qtKey == key)
                return entry->code;
        }
        return 0;
    }

} // namespace

// Digits, letters and F1 to F24 run in order in both numberings, so they are mapped by offset
// rather than by table: Qt::Key_7 gives Keypad0 + 7 with the keypad modifier and Digit0 + 7
// without, and Qt::Key_C gives A + 2 whatever the modifiers.
int fromQtKey(int key, Qt::KeyboardModifiers modifiers)
{
    const bool keypad = modifiers.testFlag(Qt::KeypadModifier);
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return (keypad ? VirtualKey::Keypad0 : VirtualKey::Digit0) + (key - Qt::Key_0);
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return VirtualKey::A + (key - Qt::Key_A);
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return VirtualKey::F1 + (key - Qt::Key_F1);
    // Only the keypad keys listed there get keypad numbers; any other key pressed on the keypad,
    // such as Enter, is not found there and falls through to the main table, where Enter gives 13.
    if (keypad) {
        if (const int code = lookUp(std::begin(KeypadKeys), std::end(KeypadKeys), key))
            return code;
    }
    return lookUp(std::begin(Keys), std::end(Keys), key);
}

// Each of Shift, Control and Alt sets its own bit, so combinations add up; Meta and the keypad
// modifier are left out, and no modifier gives 0.
int shiftState(Qt::KeyboardModifiers modifiers)
{
    int shift = 0;
    if (modifiers.testFlag(Qt::ShiftModifier))
        shift |= ShiftBit::Shift;
    if (modifiers.testFlag(Qt::ControlModifier))
        shift |= ShiftBit::Ctrl;
    if (modifiers.testFlag(Qt::AltModifier))
        shift |= ShiftBit::Alt;
    return shift;
}

} // namespace KeyCodes
