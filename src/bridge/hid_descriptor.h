// SPDX-License-Identifier: GPL-3.0-or-later
// What a HID report descriptor declares, as far as the hidraw path needs it: the input reports
// by id, their fields' usages, bit positions and flags. Pure code over the bytes the kernel
// exposes in sysfs (report_descriptor), so it is tested and fuzzed without a device.
//
// Two facts of hid-core decide what the raw node can do for a Magic Mouse the generic driver
// holds: an input report whose id the descriptor does not declare is dropped before hidraw
// sees it (hid_input_report looks the id up first), and hid-input makes events only of the
// declared fields.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace qb::detail {

// A usage as hid-core keeps it: the page in the high 16 bits, the id in the low ones.
constexpr std::uint32_t hidUsage(std::uint16_t page, std::uint16_t id) noexcept {
    return (std::uint32_t{page} << 16) | id;
}
inline constexpr std::uint32_t usageButton1 = hidUsage(0x09, 0x01);
inline constexpr std::uint32_t usageButton2 = hidUsage(0x09, 0x02);
inline constexpr std::uint32_t usageX = hidUsage(0x01, 0x30);
inline constexpr std::uint32_t usageY = hidUsage(0x01, 0x31);
inline constexpr std::uint32_t usageBatteryStrength = hidUsage(0x06, 0x20);

// One element of a main item: Report Count elements of Report Size bits each.
struct HidField {
    std::uint32_t usage = 0;     // 0 for constants and for array elements
    std::uint32_t bitOffset = 0; // from the first bit after the report id
    std::uint32_t bitSize = 0;
    bool constant = false;
    bool relative = false;
};

enum class HidReportType { input, output, feature };

struct HidReport {
    HidReportType type = HidReportType::input;
    std::uint8_t id = 0; // 0: the descriptor numbers no reports
    std::uint32_t bits = 0;
    std::vector<HidField> fields;
};

// The reports a descriptor declares, in the order their ids first appear; nothing when the
// bytes are not a well-formed descriptor (an item cut short, a collection left open or closed
// twice, a report larger than hid-core accepts).
[[nodiscard]] std::optional<std::vector<HidReport>>
parseReportDescriptor(std::span<const std::uint8_t> bytes);

[[nodiscard]] const HidReport* findReport(const std::vector<HidReport>& reports, HidReportType type,
                                          std::uint8_t id) noexcept;

// Whether the generic driver makes a working mouse of the Magic Mouse 2's input report 0x12
// by itself: buttons 1 and 2 in the first two bits and relative X and Y as 16-bit fields in the
// next four bytes, where the mouse puts them in every 0x12 report, with or without touches.
// Then the mouse stays a plain mouse whatever state the program leaves it in.
[[nodiscard]] bool genericPointerFromTouchReport(const HidReport& report) noexcept;

} // namespace qb::detail
