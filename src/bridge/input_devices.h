// SPDX-License-Identifier: GPL-3.0-or-later
// The input event nodes as udev lists them, described from sysfs alone. udev's database (the
// ID_INPUT_* properties) is absent without udevd, in containers and in early boot, so nothing
// here depends on it: the name, phys and capability bitmaps come from the kernel's attributes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bridge.h"

struct udev_device;

namespace qb::detail {

struct InputNode {
    unsigned number = 0; // N of /dev/input/eventN: the stable order
    std::string devnode;
    std::uint64_t devnum = 0;
    QBDeviceDescription description;
};

// Every event node, by node number; nothing when the input subsystem cannot be enumerated.
std::optional<std::vector<InputNode>> enumerateInputNodes();
// The description of the event node with this device number, if there is one.
std::optional<QBDeviceDescription> describeDevnum(std::uint64_t devnum);

// The description of an event node (eventN) from its parent input device's attributes; empty
// when it has none (it is going away).
QBDeviceDescription describeEventDevice(udev_device* eventDevice);

// Bit `bit` of a sysfs capability bitmap ("120013" or "3 0 0 1f"): hexadecimal words of the
// kernel's long, most significant first, separated by blanks.
bool capabilityBit(std::string_view bitmap, unsigned bit);

} // namespace qb::detail
