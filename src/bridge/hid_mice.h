// SPDX-License-Identifier: GPL-3.0-or-later
// The HID devices of Magic Mice as udev lists them (subsystem hid), each with the driver bound
// to it, its hidraw node, its event node and its report descriptor, all from sysfs. The event
// node and the hidraw node of one mouse are children of the same HID device, which is how
// the program pairs them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "hid_descriptor.h"
#include "magic_mouse_models.h"

namespace qb::detail {

struct HidMouse {
    std::string sysname; // BBBB:VVVV:PPPP.NNNN
    std::string syspath;
    std::string driver; // "magicmouse", "hid-generic", empty while unbound
    std::string name;   // HID_NAME
    MagicMouseKind kind;
    std::string hidrawNode; // /dev/hidrawN; empty when it has none (yet)
    std::string eventNode;  // /dev/input/eventN of its input device; empty when none
    std::uint64_t eventDevnum = 0;
    std::vector<HidReport> reports; // what its descriptor declares; empty when unreadable
};

// Every HID device with a Magic Mouse's ids, in the order of their sysfs names; nothing when
// udev cannot enumerate. A mouse on USB is several HID devices, one an interface.
[[nodiscard]] std::optional<std::vector<HidMouse>> enumerateHidMice();

// The HID device behind an event node (/dev/input/eventN), when it is a Magic Mouse's.
[[nodiscard]] std::optional<HidMouse> hidMouseOfEventNode(const std::string& eventNode);

// The HID device of a mouse from its sysfs directory; nothing for a device without a Magic
// Mouse's ids. Reads the same attributes as above.
[[nodiscard]] std::optional<HidMouse> describeHidMouse(const std::string& syspath);

// How the program can drive the mouse.
enum class MouseDrive {
    kernelDriver, // hid-magicmouse holds it: its event node has the touch surface
    rawHid,       // another driver holds it and declares the touch report: the program reads it
                  // from the hidraw node and grabs the driver's event node
    plainOnly,    // nothing of the touch surface can reach the program (no touch report
                  // declared, or no hidraw or event node): it stays a plain mouse
};
[[nodiscard]] MouseDrive driveOf(const HidMouse& mouse) noexcept;

// For a mouse driven through its raw node: whether the generic driver still makes a working
// mouse of its reports once the touch reports are on. When not, leaving the mouse switched on
// would leave a dead pointer behind, and a keeper has to stand in.
[[nodiscard]] bool pointerSurvivesSwitchOn(const HidMouse& mouse) noexcept;

// Parses the HID ids of a sysfs name ("0005:004C:0323.0004").
[[nodiscard]] bool parseHidSysname(const std::string& sysname, std::uint16_t& bus,
                                   std::uint16_t& vendor, std::uint16_t& product) noexcept;

} // namespace qb::detail
