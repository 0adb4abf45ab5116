// SPDX-License-Identifier: GPL-3.0-or-later
// Which device an event came from, by the device number of the node it was read from.
#include "bridge.h"
#include "input_devices.h"

int QBIsMouseSender(std::uint64_t sender) {
    if (sender == 0) {
        return 0;
    }
    const auto description = qb::detail::describeDevnum(sender);
    return description && mouseService(*description) ? 1 : 0;
}
