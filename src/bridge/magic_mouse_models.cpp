// SPDX-License-Identifier: GPL-3.0-or-later
#include "magic_mouse_models.h"

#include <array>

namespace qb::detail {

namespace {

// Holds the table that ties a mouse's bus, vendor and product ids to its touch report and
// switch-on bytes, and looks rows up in it. Rows refer to the two byte arrays through spans; as
// all of them are constants of static storage, a copied row or the returned span stays valid
// throughout the program.
constexpr std::array<std::uint8_t, 2> firstModelSwitchOn{0xd7, 0x01};
constexpr std::array<std::uint8_t, 3> magicMouse2SwitchOn{0xf1, 0x02, 0x01};

constexpr std::uint16_t appleUsb = 0x05ac;
constexpr std::uint16_t appleBluetooth = 0x004c;

constexpr std::array<MagicMouseKind, 5> kinds{{
    {MouseModel::first, busBluetooth, appleUsb, 0x030d, firstModelTouchReport, firstModelSwitchOn,
     false},
    {MouseModel::magicMouse2, busBluetooth, appleBluetooth, 0x0269, magicMouse2TouchReport,
     magicMouse2SwitchOn, true},
    {MouseModel::magicMouse2, busUsb, appleUsb, 0x0269, magicMouse2TouchReport, {}, false},
    {MouseModel::usbC, busBluetooth, appleBluetooth, 0x0323, magicMouse2TouchReport,
     magicMouse2SwitchOn, true},
    {MouseModel::usbC, busUsb, appleUsb, 0x0323, magicMouse2TouchReport, {}, false},
}};

} // namespace

std::optional<MagicMouseKind> magicMouseKind(std::uint16_t bus, std::uint16_t vendor,
                                             std::uint16_t product) noexcept {
    for (const MagicMouseKind& kind : kinds) {
        // All three ids must match: product 0x0269 stands in two rows, and only the Bluetooth one
        // carries switch-on bytes.
        if (kind.bus == bus && kind.vendor == vendor && kind.product == product) {
            return kind;
        }
    }
    return std::nullopt;
}

std::span<const MagicMouseKind> magicMouseKinds() noexcept {
    return kinds;
}

std::string_view modelName(MouseModel model) noexcept {
    switch (model) {
    case MouseModel::first:
        return "first";
    case MouseModel::magicMouse2:
        return "magic-mouse-2";
    case MouseModel::usbC:
        return "usb-c";
    }
    // Reached only by a value outside the enumerators.
    return "unknown";
}

} // namespace qb::detail
