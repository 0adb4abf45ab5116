// SPDX-License-Identifier: GPL-3.0-or-later
// A gesture slot is the index of one entry of a profile's action and shortcut lists: slots 0-3
// are clicks made with 1-4 fingers resting on the surface, slots 4-7 taps of 1-4 fingers. (Not
// to be confused with the touch surface's multitouch slots, which number its contacts.)
#pragma once

#include <cstdint>

#include "profile.h"

namespace qb {

// Finger counts a gesture slot exists for.
inline constexpr std::int64_t fewestSlotFingers = 1;
inline constexpr std::int64_t mostSlotFingers = 4;

[[nodiscard]] constexpr bool hasGestureSlot(std::int64_t fingers) {
    return fingers >= fewestSlotFingers && fingers <= mostSlotFingers;
}

// The slot of a click made with `fingers` (1-4) resting on the surface.
[[nodiscard]] constexpr int clickSlot(std::int64_t fingers) {
    return static_cast<int>(fingers - fewestSlotFingers);
}

// The slot of a tap of `fingers` (1-4) fingers.
[[nodiscard]] constexpr int tapSlot(std::int64_t fingers) {
    return tapSlotBase + static_cast<int>(fingers - fewestSlotFingers);
}

} // namespace qb
