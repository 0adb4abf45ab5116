// SPDX-License-Identifier: GPL-3.0-or-later
#include "gestures.h"

#include <algorithm>
#include <cmath>

namespace qb {

std::optional<std::int64_t> GestureState::update(const std::vector<Finger>& fingers, double time) {
    count = static_cast<std::int64_t>(fingers.size());

    if (fingers.empty()) {
        // The last finger lifted: judge the sequence, then forget it whatever the verdict.
        std::optional<std::int64_t> result;
        if (began) {
            // The bounds are compared on the difference as computed, so 1.035 - 1.0 (slightly
            // below 0.035 in binary floating point) is too short, exactly as the sensor's
            // timestamps would make it.
            const double duration = time - *began;
            const bool shortEnough = shortestTap <= duration && duration <= longestTap;
            const bool clean = !clicked && !moved && !invalid;
            if (shortEnough && clean && peak >= 1 && peak <= mostFingers) {
                result = peak;
            }
        }
        reset();
        return result;
    }

    if (!began) {
        // A click made while nothing touched belongs to no sequence. A scroll mark (moved) is
        // kept on purpose: the fingers that scrolled may land before the wheel event is seen.
        began = time;
        clicked = false;
    }
    peak = std::max(peak, count);
    if (count > mostFingers) {
        invalid = true;
    }
    for (const Finger& finger : fingers) {
        const auto origin = origins.find(finger.id);
        if (origin == origins.end()) {
            origins.emplace(finger.id, std::pair{finger.x, finger.y});
            continue;
        }
        // Always against the first position, so slow drift adds up instead of hiding in
        // small frame-to-frame steps.
        const double distance =
            std::hypot(finger.x - origin->second.first, finger.y - origin->second.second);
        if (distance > movementRadius) {
            moved = true;
        }
    }
    return std::nullopt;
}

bool GestureDispatchContext::isCurrent(std::int64_t presentGeneration, const Uuid& presentProfile,
                                       std::optional<std::int32_t> presentPID, bool enabled,
                                       bool configuring) const {
    // A snapshot without a frontmost process never matches: the action would land in a window
    // nobody chose.
    return enabled && !configuring && generation == presentGeneration &&
           profile == presentProfile && targetPID.has_value() && presentPID.has_value() &&
           *presentPID == *targetPID;
}

} // namespace qb
