// SPDX-License-Identifier: GPL-3.0-or-later
// Two fingers swiped sideways together: a gesture of its own, with a slot of its own in every
// work profile (slot 8 for fingers moving left, 9 for fingers moving right).
#pragma once

#include <cstdint>

#include "actions.h"
#include "profile.h"

namespace qb {

enum class Swipe { none, left, right };

// The gesture slot of a swipe; -1 for none.
[[nodiscard]] constexpr int swipeSlot(Swipe swipe) {
    switch (swipe) {
    case Swipe::left:
        return swipeSlotBase;
    case Swipe::right:
        return swipeSlotBase + 1;
    case Swipe::none:
        return -1;
    }
    return -1;
}

// The action a swipe runs for its slot's code. The default (0) is what the mouse's own system
// does: fingers moving right go back a page, fingers moving left go forward, as a page turned
// by hand.
[[nodiscard]] constexpr std::int64_t swipeAction(std::int64_t code, Swipe swipe) {
    if (code != action::none) {
        return code;
    }
    switch (swipe) {
    case Swipe::left:
        return action::forward;
    case Swipe::right:
        return action::back;
    case Swipe::none:
        return action::none;
    }
    return action::none;
}

[[nodiscard]] constexpr const char* toString(Swipe swipe) noexcept {
    switch (swipe) {
    case Swipe::none:
        return "none";
    case Swipe::left:
        return "left";
    case Swipe::right:
        return "right";
    }
    return "none";
}

} // namespace qb
