// SPDX-License-Identifier: GPL-3.0-or-later
#include "actions.h"

// Constants only (the kernel's KEY_* numbers); nothing of the operating system is called.
#include <linux/input-event-codes.h>

namespace qb {

std::optional<std::int64_t> remappedButton(std::int64_t code) {
    switch (code) {
    case action::left:
        return button::left;
    case action::right:
        return button::right;
    case action::middle:
        return button::middle;
    default:
        return std::nullopt;
    }
}

// The standard key actions are translated by meaning: a Linux desktop copies with Ctrl+C and
// goes back with Alt+Left, where the key positions the other platform uses would mean
// something else here (Super+C, Super+[).
std::optional<KeyCombo> keyActionFor(std::int64_t code) {
    switch (code) {
    case action::copy:
        return KeyCombo{KEY_C, {KEY_LEFTCTRL}};
    case action::paste:
        return KeyCombo{KEY_V, {KEY_LEFTCTRL}};
    case action::cut:
        return KeyCombo{KEY_X, {KEY_LEFTCTRL}};
    case action::undo:
        return KeyCombo{KEY_Z, {KEY_LEFTCTRL}};
    case action::redo:
        return KeyCombo{KEY_Z, {KEY_LEFTCTRL, KEY_LEFTSHIFT}};
    case action::back:
        return KeyCombo{KEY_LEFT, {KEY_LEFTALT}};
    case action::forward:
        return KeyCombo{KEY_RIGHT, {KEY_LEFTALT}};
    default:
        return std::nullopt;
    }
}

} // namespace qb
