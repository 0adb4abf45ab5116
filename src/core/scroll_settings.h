// SPDX-License-Identifier: GPL-3.0-or-later
// How the touch surface scrolls, and the two global settings keys that keep it. "System" leaves
// the kernel driver's own emulated wheel alone (what the program always did); "Smooth" scrolls
// by the distance the finger moves; "Smooth with momentum" also keeps gliding after the lift.
// Momentum is one of the three choices rather than a switch of its own: "System" with momentum
// would mean nothing, and one menu shows every combination that does.
#pragma once

#include <optional>
#include <string_view>

namespace qb {

class KeyValueStore;

enum class ScrollMode { system, smooth, smoothWithMomentum };

struct ScrollSettings {
    // The speed is a factor on the engine's base rate (scroll_engine.h): 1 scrolls a detent
    // for every 3.2 mm the finger moves.
    static constexpr double slowestSpeed = 0.25;
    static constexpr double fastestSpeed = 4.0;
    static constexpr double defaultSpeed = 1.0;

    ScrollMode mode = ScrollMode::smoothWithMomentum;
    double speed = defaultSpeed;

    bool operator==(const ScrollSettings&) const = default;
};

// The speed within slowestSpeed..fastestSpeed; the default speed for a value that is no number.
[[nodiscard]] double clampedScrollSpeed(double speed);

namespace scrollKey {
// Text: "system", "smooth" or "smoothWithMomentum". Absent or anything else: the default.
inline constexpr const char* mode = "scrollMode";
// Integer: the speed in percent (25 to 400). Absent, 0 or not a number: 100; others clamped.
inline constexpr const char* speedPercent = "scrollSpeed";
} // namespace scrollKey

// The stored name of a mode, and the mode a stored name names.
[[nodiscard]] const char* storedName(ScrollMode mode) noexcept;
[[nodiscard]] std::optional<ScrollMode> scrollModeNamed(std::string_view name) noexcept;

// The settings as the domain keeps them; defaults for what is absent or unreadable.
[[nodiscard]] ScrollSettings readScrollSettings(KeyValueStore& defaults);
// Each writes its one key; false when the domain could not write it.
bool writeScrollMode(KeyValueStore& defaults, ScrollMode mode);
bool writeScrollSpeed(KeyValueStore& defaults, double speed);

// The speed as the stored percentage, and back.
[[nodiscard]] int speedPercent(double speed);
[[nodiscard]] double speedFromPercent(long long percent);

} // namespace qb
