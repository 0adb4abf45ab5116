// SPDX-License-Identifier: GPL-3.0-or-later
#include "gestures.h"

#include <algorithm>
#include <cmath>

namespace qb {

namespace {

// hypot(dx, dy) > movementRadius, decided on the squared distance where that is certain (its
// rounding error is a few parts in 10^16) and by hypot itself only at the boundary, so the
// verdict is hypot's to the last bit without its cost per finger and frame.
bool beyondRadius(double dx, double dy) {
    constexpr double radius = GestureState::movementRadius;
    constexpr double squared = radius * radius;
    constexpr double margin = 1e-9;
    const double distanceSquared = dx * dx + dy * dy;
    if (distanceSquared > squared * (1 + margin)) {
        return true;
    }
    if (distanceSquared < squared * (1 - margin)) {
        return false;
    }
    return std::hypot(dx, dy) > radius;
}

} // namespace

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
        const Origin* origin = findOrigin(finger.id);
        if (origin == nullptr) {
            addOrigin(finger);
            continue;
        }
        // Always against the first position, so slow drift adds up instead of hiding in
        // small frame-to-frame steps.
        if (!moved_ && beyondRadius(finger.x - origin->x, finger.y - origin->y)) {
            moved_ = true;
        }
    }
    return std::nullopt;
}

const GestureState::Origin* GestureState::findOrigin(std::int64_t id) const {
    for (std::size_t i = 0; i < originCount_; ++i) {
        if (origins_[i].id == id) {
            return &origins_[i];
        }
    }
    for (const Origin& origin : moreOrigins_) {
        if (origin.id == id) {
            return &origin;
        }
    }
    return nullptr;
}

void GestureState::addOrigin(const Finger& finger) {
    if (originCount_ < origins_.size()) {
        origins_[originCount_++] = Origin{finger.id, finger.x, finger.y};
    } else {
        moreOrigins_.push_back(Origin{finger.id, finger.x, finger.y});
    }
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
