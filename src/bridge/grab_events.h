// SPDX-License-Identifier: GPL-3.0-or-later
// The grab's events and handler: while the grab is on (Sensor::grabEnable), the connected
// Magic Mouse's node is grabbed and every packet is re-emitted on a uinput clone of the mouse
// (same name, bus, ids, buttons, motion and wheel; no multitouch axes). Button and wheel
// events go through the handler on the main thread, which passes, rewrites or drops each of
// them; motion alone goes out straight from the reader.
#pragma once

#include <cstdint>
#include <functional>

namespace qb {

// Notifications that the grab was switched off without being asked to.
inline constexpr std::uint32_t grabDisabledByTimeout = 0xFFFFFFFE; // a packet waited over 1 s
inline constexpr std::uint32_t grabDisabledByInput = 0xFFFFFFFF;   // the device vanished or failed

// Event types of the handler, as the click handling numbers them.
namespace grabEvent {
inline constexpr std::uint32_t leftDown = 1;
inline constexpr std::uint32_t leftUp = 2;
inline constexpr std::uint32_t rightDown = 3;
inline constexpr std::uint32_t rightUp = 4;
inline constexpr std::uint32_t scrollWheel = 22;
inline constexpr std::uint32_t otherDown = 25;
inline constexpr std::uint32_t otherUp = 26;
} // namespace grabEvent

// One button or wheel event of the grabbed mouse.
struct GrabEvent {
    std::uint32_t type = 0;    // grabEvent::*
    std::int64_t button = 0;   // 0 left, 1 right, 2 middle
    std::uint64_t sender = 0;  // device number (st_rdev) of the node it was read from
    std::int64_t userData = 0; // the program's marker on its own events, else 0
};

// Called on the main thread, in device order and interleaved with the contact frames. Return
// false to drop the event, true to pass it; a changed `type`/`button` rewrites the button event
// (down/up direction is kept from the new type). For a notification, `type` is one of the
// grabDisabled* values and `event` is empty; the return value is then ignored.
using GrabHandler = std::function<bool(std::uint32_t type, GrabEvent& event)>;

} // namespace qb
