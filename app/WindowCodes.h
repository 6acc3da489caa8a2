// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The numbers the window and the controller exchange through WindowEvents and
// WindowModel, kept here so that both sides read the same ones.

// Key-down codes are Windows virtual-key numbers, whatever the system: a run
// of keys (letters, digits, function keys) counts up from its first one.
namespace VirtualKey {
inline constexpr int Backspace = 8;
inline constexpr int Return = 13;
inline constexpr int Space = 32;
inline constexpr int Delete = 46;
inline constexpr int Digit0 = 48;
inline constexpr int A = 65;
inline constexpr int C = 67;
inline constexpr int S = 83;
inline constexpr int Z = 90;
inline constexpr int Menu = 93;
inline constexpr int Keypad0 = 96;
inline constexpr int F1 = 112;
inline constexpr int F2 = 113;
inline constexpr int F10 = 121;
// Punctuation: the number of the key that carries it on a US keyboard.
inline constexpr int Comma = 188;
inline constexpr int Period = 190;
inline constexpr int Slash = 191; // and '?'
inline constexpr int BracketLeft = 219;
inline constexpr int BracketRight = 221;
} // namespace VirtualKey

// Bits of a key-down event's shift state.
namespace ShiftBit {
inline constexpr int Shift = 1;
inline constexpr int Ctrl = 2;
inline constexpr int Alt = 4;
} // namespace ShiftBit

// A mouse-down event's button; 0 is none of these.
namespace MouseButton {
inline constexpr int Left = 1;
inline constexpr int Right = 2;
inline constexpr int Middle = 4;
} // namespace MouseButton

// The status bar's panels, numbered from 1.
namespace StatusPanel {
inline constexpr int Name = 1;
inline constexpr int Size = 2;
inline constexpr int Weight = 3;
} // namespace StatusPanel
