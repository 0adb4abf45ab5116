// SPDX-License-Identifier: GPL-3.0-or-later
// The Magic Mouse models by their HID ids, and what the kernel's hid-magicmouse driver does
// with each: which touch report it parses and which feature report (if any) it sends at probe
// to switch the touch reports on.
//
// From the driver's source (drivers/hid/hid-magicmouse.c, 6.1 to 6.16):
//   - the first model (Bluetooth 05AC:030D) gets feature report d7 01 and then sends input
//     report 0x29;
//   - the Magic Mouse 2 (0269) and the USB-C model (0323, known to the driver from 6.16; before
//     that hid-generic takes it) get f1 02 01 over Bluetooth (vendor 004C), retried once 500 ms
//     later when the first try fails with EIO, and then send input report 0x12 with touch
//     records;
//   - over USB (vendor 05AC) the driver sends nothing: the mouse reports its touches in input
//     report 0x12 from the start, and the report is declared in its descriptor.
// The driver never switches the touch reports off: closing the device, unbinding the driver and
// unloading the module send nothing. The mode lasts until the mouse's link goes (a Bluetooth
// reconnection, a USB re-enumeration), after which probe switches it on again.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace qb::detail {

enum class MouseModel {
    first,       // Magic Mouse, 2009
    magicMouse2, // Magic Mouse 2, Lightning
    usbC,        // Magic Mouse with USB-C, 2024
};

inline constexpr std::uint16_t busUsb = 0x0003;
inline constexpr std::uint16_t busBluetooth = 0x0005;

inline constexpr std::uint8_t firstModelTouchReport = 0x29;
inline constexpr std::uint8_t magicMouse2TouchReport = 0x12;

struct MagicMouseKind {
    MouseModel model;
    std::uint16_t bus;
    std::uint16_t vendor;
    std::uint16_t product;
    // The input report the touch records come in.
    std::uint8_t touchReport;
    // The feature report the driver sends at probe on this bus; empty when it sends none.
    std::span<const std::uint8_t> switchOn;
    // The driver retries a switch-on that failed with EIO once, 500 ms later.
    bool retriesSwitchOn;
};

// The kind of mouse behind these HID ids; nothing for any other device (the trackpads that
// share the driver included).
[[nodiscard]] std::optional<MagicMouseKind> magicMouseKind(std::uint16_t bus, std::uint16_t vendor,
                                                           std::uint16_t product) noexcept;

// Every kind, in the order above: first model, Magic Mouse 2 (Bluetooth, USB), USB-C model
// (Bluetooth, USB).
[[nodiscard]] std::span<const MagicMouseKind> magicMouseKinds() noexcept;

// How long the driver waits before it tries a failed switch-on again.
inline constexpr int switchOnRetryMs = 500;

// "first", "magic-mouse-2", "usb-c": for messages and test names.
[[nodiscard]] std::string_view modelName(MouseModel model) noexcept;

} // namespace qb::detail
