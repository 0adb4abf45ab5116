// SPDX-License-Identifier: GPL-3.0-or-later
// The connected mouse's battery: the power supply the kernel's HID layer makes for a device
// whose report descriptor carries the battery strength usage (the Magic Mouse 2 does, the
// first model does not). It sits below the HID device, beside the mouse's input device.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qb {

struct BatteryState {
    int level = 0; // percent, 0..100
    bool charging = false;
    friend bool operator==(const BatteryState&, const BatteryState&) = default;
};

// The state from the power supply's "capacity" and "status" attributes; nothing when the
// capacity is not a number from 0 to 100 (the device could not be asked).
std::optional<BatteryState> parseBattery(std::string_view capacity, std::string_view status);

// The battery of the HID device behind the event node (/dev/input/eventN); nothing when it has
// none or it cannot be read. Reading may ask the device for its level: a feature report
// round trip, done only on connection and on the power supply's change events.
std::optional<BatteryState> readMouseBattery(const std::string& eventNode);

} // namespace qb
