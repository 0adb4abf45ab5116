// SPDX-License-Identifier: GPL-3.0-or-later
// A Linux key press in the numbering recorded shortcuts keep: the macOS virtual key code at the
// key's position, the macOS modifier bits and the character the key gives without modifiers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <Qt>

class QKeyEvent;

namespace qb {

struct CapturedKey {
    std::uint16_t keyCode = 0;
    std::uint64_t flags = 0;
    std::optional<std::string> characters; // UTF-8; none for keys that give no character
};

// The macOS modifier bits for Qt's modifiers: Ctrl → control, Alt → option, Shift → shift,
// Meta (Super) → command; plus the function bit for the keys macOS sets it with (F-keys,
// arrows, Home, End, Page Up/Down, forward delete, Help). Caps lock is never included.
std::uint64_t macModifierFlags(Qt::KeyboardModifiers modifiers, std::uint16_t macKeyCode);

// The key press as a macOS key code with its flags and characters; nothing for a key without
// a macOS key code (no scan code, or a key the tables do not know). A key pressed with AltGr
// carries option and function (altGraphFlags in keycodes.h), so that it replays with AltGr.
std::optional<CapturedKey> captureKey(const QKeyEvent& event);

} // namespace qb
