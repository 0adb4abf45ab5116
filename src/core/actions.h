// SPDX-License-Identifier: GPL-3.0-or-later
// The action catalogue: what each action code (0-14) of a gesture slot means.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace qb {

namespace action {
inline constexpr std::int64_t none = 0;
inline constexpr std::int64_t left = 1;
inline constexpr std::int64_t right = 2;
inline constexpr std::int64_t middle = 3;
inline constexpr std::int64_t doubleClick = 4;
inline constexpr std::int64_t copy = 5;
inline constexpr std::int64_t paste = 6;
inline constexpr std::int64_t cut = 7;
inline constexpr std::int64_t undo = 8;
inline constexpr std::int64_t redo = 9;
inline constexpr std::int64_t back = 10;
inline constexpr std::int64_t forward = 11;
inline constexpr std::int64_t overview = 12;
inline constexpr std::int64_t showDesktop = 13;
inline constexpr std::int64_t custom = 14;
inline constexpr std::int64_t count = 15;
} // namespace action

// Localization keys of the action names, in action-code order.
inline constexpr std::array<const char*, action::count> actionKeys = {
    "action.default", "action.left",    "action.right",   "action.middle",  "action.double",
    "action.copy",    "action.paste",   "action.cut",     "action.undo",    "action.redo",
    "action.back",    "action.forward", "action.mission", "action.desktop", "action.custom"};

// Mouse buttons as the catalogue numbers them.
namespace button {
inline constexpr std::int64_t left = 0;
inline constexpr std::int64_t right = 1;
inline constexpr std::int64_t middle = 2;
} // namespace button

// The button a click slot's code remaps a physical click to (codes 1-3), else nothing.
std::optional<std::int64_t> remappedButton(std::int64_t code);

// The catalogue's key actions (codes 5-11) by meaning on a Linux desktop: the evdev key and the
// evdev modifier keys held around it (copy: Ctrl+C, ..., redo: Ctrl+Shift+Z, back: Alt+Left).
struct KeyCombo {
    std::uint16_t key = 0;
    std::vector<std::uint16_t> modifiers;
};
std::optional<KeyCombo> keyActionFor(std::int64_t code);

} // namespace qb

namespace qb {
// The tag of the program's own synthesized events ("QBK_MARK"); the grab passes events
// that carry it untouched.
inline constexpr std::int64_t marker = 0x51424B5F4D41524B;
} // namespace qb
