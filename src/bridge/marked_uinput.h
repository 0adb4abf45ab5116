// SPDX-License-Identifier: GPL-3.0-or-later
// Creating one of the program's own uinput devices with the program's phys mark.
#pragma once

struct libevdev;
struct libevdev_uinput;

namespace qb::detail {

// A uinput device like `dev`, with phys set to the program's mark. libevdev leaves phys
// unset on uinput devices, so the node is opened here and the mark set on it before libevdev
// creates the device; the fd is then the caller's to close after libevdev_uinput_destroy.
// 0 and the device and its fd, or a negative errno.
int createMarkedUinput(const libevdev* dev, libevdev_uinput** device, int* fd);

} // namespace qb::detail
