// SPDX-License-Identifier: GPL-3.0-or-later
// The device test: which input devices are a Magic Mouse.
#include <algorithm>
#include <cctype>
#include <string_view>

#include "bridge.h"
#include "magic_mouse_models.h"

namespace {

bool containsIgnoringCase(std::string_view text, std::string_view word) {
    const auto lower = [](char c) {
        return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    };
    const auto hit = std::search(text.begin(), text.end(), word.begin(), word.end(),
                                 [&](char a, char b) { return lower(a) == lower(b); });
    return hit != text.end();
}

} // namespace

bool mouseService(const QBDeviceDescription& device) {
    // The program's own devices first: the grab's clone has the mouse's very name.
    if (device.ours) {
        return false;
    }
    // A multitouch mouse: pointer motion and a button like a mouse, plus touch positions.
    // BlueZ and the USB descriptor do not always give the product name, this always holds.
    const bool multitouchMouse =
        device.relX && device.relY && device.buttonLeft && device.mtPositionX && device.mtPositionY;
    const bool modelIds =
        qb::detail::magicMouseKind(device.bus, device.vendor, device.product).has_value();
    return multitouchMouse || modelIds || containsIgnoringCase(device.name, "magic mouse");
}

bool QBHasSensorAxes(const QBDeviceDescription& device) {
    return device.mtSlot && device.mtTrackingId && device.mtPositionX && device.mtPositionY;
}
