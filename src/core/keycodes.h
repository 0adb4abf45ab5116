// SPDX-License-Identifier: GPL-3.0-or-later
// Recorded shortcuts keep macOS virtual key codes and modifier bits; these tables map them to
// Linux evdev key codes by key position (US ANSI layout) and back.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace qb {

// The evdev key at the macOS key code's position, or nothing for a code without a key.
std::optional<std::uint16_t> evdevKeyForMac(std::uint16_t macKeyCode);
// The macOS key code of the evdev key, or nothing for a key the table does not know.
std::optional<std::uint16_t> macKeyForEvdev(std::uint16_t evdevKey);

// The evdev modifier keys for a macOS modifier mask, in press order: control (KEY_LEFTCTRL),
// option (KEY_LEFTALT), shift (KEY_LEFTSHIFT), command (KEY_LEFTMETA). Function has no key.
std::vector<std::uint16_t> evdevModifiersFor(std::uint64_t macFlags);

} // namespace qb
