// SPDX-License-Identifier: GPL-3.0-or-later
// libudev's objects held with their unref, for the bridge's device lookups.
#pragma once

#include <memory>

#include <libudev.h>

namespace qb::detail {

struct UdevDeleter {
    void operator()(udev* u) const noexcept { udev_unref(u); }
    void operator()(udev_enumerate* e) const noexcept { udev_enumerate_unref(e); }
    void operator()(udev_device* d) const noexcept { udev_device_unref(d); }
};
using Udev = std::unique_ptr<udev, UdevDeleter>;
using UdevEnumerate = std::unique_ptr<udev_enumerate, UdevDeleter>;
using UdevDevice = std::unique_ptr<udev_device, UdevDeleter>;

} // namespace qb::detail
