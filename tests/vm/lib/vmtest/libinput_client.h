// SPDX-License-Identifier: GPL-3.0-or-later
// libinput itself as a client of a device in the VM: Debian's `libinput debug-events` (package
// libinput-tools, the library every Wayland compositor and X's libinput driver use) reading
// one node, with its wheel events parsed as it prints them.
//
// libinput takes a device only when udev calls it an input device (ID_INPUT and the kind, such
// as ID_INPUT_MOUSE), and the path backend first waits, up to 2 s, for udev to have finished
// with it: it asks libudev whether the device is initialized, which libudev answers from the
// database udevd writes, /run/udev/data/c<major>:<minor>. The VM runs no udevd, so
// describeToUdev() writes that entry itself, with the properties as its "E:" lines; libudev
// reads them back as udevd's own, and libinput takes the device at once.
//
//   describeToUdev(node, {"ID_INPUT=1", "ID_INPUT_MOUSE=1"});
//   LibinputEvents libinput(node, deadlineIn(kLibinputWait));   // waits for DEVICE_ADDED
//   ... write REL_WHEEL_HI_RES on the device ...
//   const auto wheel = libinput.wheelEvents(4, deadlineIn(kEventWait));
//   EXPECT_EQ(wheel[0].vertical120, -30);   // libinput: positive is down, evdev: up
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "vmtest/vm_env.h"

namespace qb::test {
class ChildProcess;
} // namespace qb::test

namespace qb::vmtest {

// Starting libinput under the emulated CPU: its start and the device's probing.
inline constexpr std::chrono::milliseconds kLibinputWait{15000};

// Writes the udev database entry of the event node `node` (/dev/input/eventN) with these
// properties ("KEY=VALUE"). Throws std::system_error when it cannot.
void describeToUdev(const std::string& node, const std::vector<std::string>& properties);

// One POINTER_SCROLL_WHEEL event as libinput reports it: per axis the scroll value (degrees of
// wheel rotation) and the v120 value, and whether the event has that axis at all.
struct LibinputWheel {
    bool hasVertical = false;
    double vertical = 0;
    double vertical120 = 0;
    bool hasHorizontal = false;
    double horizontal = 0;
    double horizontal120 = 0;
};
// A line of `libinput debug-events`, parsed; nothing for a line of another event.
std::optional<LibinputWheel> parseWheelLine(const std::string& line);

class LibinputEvents {
public:
    // Why libinput cannot run in this VM (the tool is not in the image), or nothing.
    static std::optional<std::string> missing();

    // Starts `libinput debug-events --device node` and waits until it reports the device as
    // added. Throws std::runtime_error with what it printed when it does not by the deadline.
    LibinputEvents(const std::string& node, Deadline deadline);
    ~LibinputEvents();
    LibinputEvents(const LibinputEvents&) = delete;
    LibinputEvents& operator=(const LibinputEvents&) = delete;

    // The wheel events it prints until `count` came or the deadline passed.
    std::vector<LibinputWheel> wheelEvents(std::size_t count, Deadline deadline);
    // Everything it printed so far, for failure messages.
    [[nodiscard]] std::string transcript() const;

private:
    std::unique_ptr<test::ChildProcess> tool_;
};

} // namespace qb::vmtest
