// SPDX-License-Identifier: GPL-3.0-or-later
#include "gestures.h"

#include <algorithm>
#include <cmath>

namespace qb {

std::optional<std::int64_t> GestureState::update(const std::vector<Finger>& fingers, double time) {
    count_ = static_cast<std::int64_t>(fingers.size());

    if (fingers.empty()) {
        // The last finger lifted: judge the sequence, then forget it whatever the verdict.
        std::optional<std::int64_t> result;
        if (began_) {
            // The bounds are compared on the difference as computed, so 1.035 - 1.0 (slightly
            // below 0.035 in binary floating point) is too short, exactly as the sensor's
            // timestamps would make it.
            const double duration = time - *began_;
            const bool shortEnough = shortestTap <= duration && duration <= longestTap;
            const bool clean = !clicked_ && !moved_ && !invalid_;
            if (shortEnough && clean && peak_ >= 1 && peak_ <= mostFingers) {
                result = peak_;
            }
        }
        reset();
        return result;
    }

    if (!began_) {
        // A click made while nothing touched belongs to no sequence. A scroll mark (moved_) is
        // kept on purpose: the fingers that scrolled may land before the wheel event is seen.
        began_ = time;
        clicked_ = false;
    }
    peak_ = std::max(peak_, count_);
    if (count_ > mostFingers) {
        invalid_ = true;
    }
    for (const Finger& finger : fingers) {
        const auto origin = origins_.find(finger.id);
        if (origin == origins_.end()) {
            origins_.emplace(finger.id, std::pair{finger.x, finger.y});
            continue;
        }
        // Always against the first position, so slow drift adds up instead of hiding in
        // small frame-to-frame steps.
        const double distance =
            std::hypot(finger.x - origin->second.first, finger.y - origin->second.second);
        if (distance > movementRadius) {
            moved_ = true;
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
