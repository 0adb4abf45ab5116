// SPDX-License-Identifier: GPL-3.0-or-later
// The program's own input device, "Quillbrook virtual input" on uinput: synthesized clicks and
// key presses. Buttons act at the pointer; every batch ends with SYN_REPORT.
#pragma once

#include <cstdint>

namespace qb {

// Creates the device on first use; false when /dev/uinput cannot be opened for writing.
bool QBOutputOpen();
// One button event (0 left, 1 right, 2 middle) followed by SYN_REPORT. False without a device.
bool QBPostButton(std::int64_t button, bool down);
// One key event (an evdev key code) followed by SYN_REPORT. False without a device, and for a
// key the device does not have (only the keys of the program's tables are registered).
bool QBPostKey(std::uint16_t evdevKey, bool down);
// Whether an open device exists.
[[nodiscard]] bool QBOutputReady();
// The device's event node (/dev/input/eventN) once it exists, else null: for tests and
// diagnostics.
const char* QBOutputNode();

} // namespace qb
