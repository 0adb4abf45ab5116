// SPDX-License-Identifier: GPL-3.0-or-later
#include "scroll_settings.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "key_value_store.h"

namespace qb {

namespace {

// Converts the scroll mode and speed to the text and whole percentage kept in a KeyValueStore, and
// back. On reading, each value falls back to its default separately, so an unknown mode leaves the
// stored speed in use. Speeds pass through the same clamp in both directions.
constexpr double percent = 100.0;

} // namespace

double clampedScrollSpeed(double speed) {
    // std::clamp would let NaN through, since its comparisons are all false, and would turn an
    // infinity into a limit.
    if (!std::isfinite(speed)) {
        return ScrollSettings::defaultSpeed;
    }
    return std::clamp(speed, ScrollSettings::slowestSpeed, ScrollSettings::fastestSpeed);
}

const char* storedName(ScrollMode mode) noexcept {
    switch (mode) {
    case ScrollMode::system:
        return "system";
    case ScrollMode::smooth:
        return "smooth";
    case ScrollMode::smoothWithMomentum:
        return "smoothWithMomentum";
    }
    return "smoothWithMomentum";
}

std::optional<ScrollMode> scrollModeNamed(std::string_view name) noexcept {
    for (const ScrollMode mode :
         {ScrollMode::system, ScrollMode::smooth, ScrollMode::smoothWithMomentum}) {
        // The match is exact, so "Smooth" names no mode.
        if (name == storedName(mode)) {
            return mode;
        }
    }
    return std::nullopt;
}

int speedPercent(double speed) {
    // Rounding matters: 0.29 * 100 falls just below 29 and a bare cast would give 28. Clamping
    // first keeps the result within int.
    return static_cast<int>(std::lround(clampedScrollSpeed(speed) * percent));
}

double speedFromPercent(long long stored) {
    // 0 is what an absent or unreadable key reads as.
    if (stored == 0) {
        return ScrollSettings::defaultSpeed;
    }
    // A stored 1000 becomes 10.0 and then 4.0; -50 ends at 0.25.
    return clampedScrollSpeed(static_cast<double>(stored) / percent);
}

ScrollSettings readScrollSettings(KeyValueStore& defaults) {
    ScrollSettings settings;
    if (const auto name = defaults.readText(scrollKey::mode)) {
        settings.mode = scrollModeNamed(*name).value_or(settings.mode);
    }
    settings.speed = speedFromPercent(defaults.readInteger(scrollKey::speedPercent));
    return settings;
}

bool writeScrollMode(KeyValueStore& defaults, ScrollMode mode) {
    return defaults.writeText(scrollKey::mode, storedName(mode));
}

bool writeScrollSpeed(KeyValueStore& defaults, double speed) {
    return defaults.writeInteger(scrollKey::speedPercent, speedPercent(speed));
}

} // namespace qb
