// SPDX-License-Identifier: GPL-3.0-or-later
// The display label of a recorded shortcut, such as "⌘B" or "⌃⌥⇧⌘K".
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace qb {

// Modifier key codes (54-63) whose presses the recorder swallows without capturing them.
[[nodiscard]] constexpr bool isModifierKeyCode(std::uint16_t keyCode) {
    return keyCode >= 54 && keyCode <= 63;
}

// Builds the label from the key code, the raw modifier mask and the characters the key gives
// without modifiers (possibly none). `keyName` gives the localized names of "key.space",
// "key.return", "key.tab", "key.delete", "key.escape", "key.forwarddelete", "key.menu"; `upper`
// converts text to upper case by the Unicode default case mapping (so "ß" becomes "SS").
std::string shortcutLabel(std::uint16_t keyCode, std::uint64_t modifierFlags,
                          const std::optional<std::string>& characters,
                          const std::function<std::string(const char* key)>& keyName,
                          const std::function<std::string(const std::string&)>& upper);

} // namespace qb
