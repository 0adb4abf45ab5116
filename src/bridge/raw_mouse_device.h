// SPDX-License-Identifier: GPL-3.0-or-later
// The evdev device hid-magicmouse would have made for a mouse that the generic driver holds,
// built by hand with libevdev: its name and ids, its buttons and relative axes, and the
// multitouch axes with the driver's ranges, fuzz and resolutions. The reader keeps the mouse's
// state in it (as libevdev does for a real node) and reads the surface's geometry from it;
// the clone copies its buttons and motion from it.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include <linux/input.h>

#include "touch_report_translation.h"

struct libevdev;

namespace qb::detail {

struct LibevdevDeleter {
    void operator()(libevdev* dev) const noexcept;
};
using LibevdevPtr = std::unique_ptr<libevdev, LibevdevDeleter>;

struct RawMouseIdentity {
    std::string name;
    std::uint16_t bus = 0;
    std::uint16_t vendor = 0;
    std::uint16_t product = 0;
    std::uint16_t version = 0;
};

// Nothing when libevdev cannot allocate it. Every slot starts free (tracking id -1).
[[nodiscard]] LibevdevPtr makeRawMouseDevice(const RawMouseIdentity& identity,
                                             const DriverParameters& parameters);

// Applies events to the device's state as libevdev does when it reads them from a node: an
// ABS_MT_SLOT selects the slot the following ABS_MT_* values go to.
void applyEvents(libevdev* device, std::span<const input_event> events);

} // namespace qb::detail
