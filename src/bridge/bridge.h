// SPDX-License-Identifier: GPL-3.0-or-later
// The sensor bridge's plain functions: the client type of contact frames, the device test and
// desktop actions. The connection itself is a Sensor (sensor.h), the output device a
// VirtualInput (output.h); the platform owns one of each.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

// Receives one contact frame on the main thread: `count` (0 to 16) contacts with their ids and
// positions normalized to 0..1. The arrays belong to the bridge and live only during the call.
using QBClient = void (*)(std::int32_t count, const std::int32_t* ids, const float* xs,
                          const float* ys);

// What the device test looks at: read from udev/evdev for a real node.
struct QBDeviceDescription {
    std::string name;
    bool relX = false;
    bool relY = false;
    bool buttonLeft = false;
    bool mtPositionX = false;
    bool mtPositionY = false;
    // The other multitouch axes the sensor reads (protocol B slots and tracking ids): a
    // matching device without them is "sensor.incompatible".
    bool mtSlot = false;
    bool mtTrackingId = false;
    // One of the program's own uinput devices (its phys carries the program's mark): never
    // a Magic Mouse, whatever its name.
    bool ours = false;
    // The input device's ids (bus type, vendor, product), as the HID device gives them.
    std::uint16_t bus = 0;
    std::uint16_t vendor = 0;
    std::uint16_t product = 0;
};
// Whether the device is a Magic Mouse: a multitouch mouse (REL_X, REL_Y, BTN_LEFT and
// ABS_MT_POSITION_X/Y), the ids of one of the models (also when the generic driver holds it
// and its node has no touch axes: the USB-C model before Linux 6.16, whose Bluetooth name is
// whatever its owner called it), or a name that contains "magic mouse" in any letter case.
bool mouseService(const QBDeviceDescription& device);
// Whether a device that passes mouseService also has every multitouch axis the sensor reads.
bool QBHasSensorAxes(const QBDeviceDescription& device);

// Non-zero exactly when `sender` (the device number, st_rdev, of the node an event was read
// from) is a Magic Mouse; 0 for 0, unknown devices and the program's own devices.
int QBIsMouseSender(std::uint64_t sender);

// Overview (0) or show desktop (any other value) through the facilities of the session that
// runs (KWin's shortcuts on kglobalaccel, GNOME Shell's OverviewActive, X11
// _NET_SHOWING_DESKTOP), falling through to the next when one fails. Returns at once; `done`
// runs later from the calling thread's event loop with 0 on success, -1 when the session
// offers none, a positive error number of desktop_action.h when all that it offers failed.
void QBDesktopAction(std::int32_t which, std::function<void(std::int32_t)> done);
// The same, waiting for the answer in a local event loop: for command-line modes and tests,
// never for the program's main thread.
std::int32_t QBDesktopAction(std::int32_t which);
