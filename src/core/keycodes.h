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

// Whether macOS sets the function bit with this key by itself (F-keys, arrows, Home, End,
// Page Up/Down, forward delete, Help), as a recorder then does too.
bool keySetsFunctionBit(std::uint16_t macKeyCode);

// AltGr (ISO_Level3_Shift, the right Alt key on most layouts) in a recorded shortcut. A stored
// shortcut keeps only five modifier bits; the device bit that tells the right option key from
// the left one is not among them, and a shortcut that carries it is invalid and dropped on
// loading, here and by every earlier version. So AltGr is option together with function, on a
// key that does not carry function by itself: function has no key of its own on Linux, and an
// earlier version replays such a shortcut with plain Alt.
inline constexpr std::uint64_t altGraphFlags = 0x80000 | 0x800000; // option | function
bool isAltGraph(std::uint64_t macFlags, std::uint16_t macKeyCode);

// The modifier keys to replay a recorded shortcut with: as above, but AltGr as KEY_RIGHTALT
// instead of KEY_LEFTALT.
std::vector<std::uint16_t> evdevModifiersFor(std::uint64_t macFlags, std::uint16_t macKeyCode);

} // namespace qb
