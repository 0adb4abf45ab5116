// SPDX-License-Identifier: GPL-3.0-or-later
#include "marked_uinput.h"

#include <cerrno>

#include <fcntl.h>
#include <libevdev/libevdev-uinput.h>
#include <linux/uinput.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "own_devices.h"

namespace qb::detail {

// Opens the uinput node, sets the phys mark on it and has libevdev create the device there,
// handing the fd to the caller only when all three succeed.
int createMarkedUinput(const libevdev* dev, libevdev_uinput** device, int* fd) {
    int node = ::open("/dev/uinput", O_RDWR | O_CLOEXEC);
    if (node < 0 && errno == ENOENT) {
        node = ::open("/dev/input/uinput", O_RDWR | O_CLOEXEC);
    }
    if (node < 0) {
        return -errno;
    }
    if (ioctl(node, UI_SET_PHYS, ownPhys) < 0) {
        // Saved first, because close() may overwrite errno.
        const int error = errno;
        ::close(node);
        return -error;
    }
    const int rc = libevdev_uinput_create_from_device(dev, node, device);
    if (rc < 0) {
        ::close(node);
        return rc;
    }
    *fd = node;
    return 0;
}

} // namespace qb::detail
