// SPDX-License-Identifier: GPL-3.0-or-later
#include "input_devices.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstring>
#include <memory>

#include <libudev.h>
#include <linux/input.h>

#include "own_devices.h"
#include "udev_handles.h"

namespace qb::detail {

namespace {

std::string_view attribute(udev_device* device, const char* name) {
    const char* value = udev_device_get_sysattr_value(device, name);
    return value != nullptr ? std::string_view(value) : std::string_view();
}

// An id attribute of the input device ("004c\n"): four hexadecimal digits.
std::uint16_t hexAttribute(udev_device* device, const char* name) {
    std::string_view text = attribute(device, name);
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) {
        text.remove_suffix(1);
    }
    std::uint16_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    return error == std::errc() && end == text.data() + text.size() ? value : 0;
}

} // namespace

// The event node's attributes live on its parent, the input device (inputN).
QBDeviceDescription describeEventDevice(udev_device* eventDevice) {
    QBDeviceDescription description;
    udev_device* input =
        udev_device_get_parent_with_subsystem_devtype(eventDevice, "input", nullptr);
    if (input == nullptr) {
        return description;
    }
    description.name = std::string(attribute(input, "name"));
    description.ours = isOwnPhys(attribute(input, "phys"));
    const std::string_view rel = attribute(input, "capabilities/rel");
    const std::string_view key = attribute(input, "capabilities/key");
    const std::string_view abs = attribute(input, "capabilities/abs");
    description.relX = capabilityBit(rel, REL_X);
    description.relY = capabilityBit(rel, REL_Y);
    description.buttonLeft = capabilityBit(key, BTN_LEFT);
    description.mtPositionX = capabilityBit(abs, ABS_MT_POSITION_X);
    description.mtPositionY = capabilityBit(abs, ABS_MT_POSITION_Y);
    description.mtSlot = capabilityBit(abs, ABS_MT_SLOT);
    description.mtTrackingId = capabilityBit(abs, ABS_MT_TRACKING_ID);
    description.bus = hexAttribute(input, "id/bustype");
    description.vendor = hexAttribute(input, "id/vendor");
    description.product = hexAttribute(input, "id/product");
    return description;
}

namespace {

std::optional<unsigned> eventNumber(std::string_view sysname) {
    constexpr std::string_view prefix = "event";
    if (!sysname.starts_with(prefix)) {
        return std::nullopt;
    }
    sysname.remove_prefix(prefix.size());
    unsigned number = 0;
    const auto [end, error] =
        std::from_chars(sysname.data(), sysname.data() + sysname.size(), number);
    if (error != std::errc() || end != sysname.data() + sysname.size()) {
        return std::nullopt;
    }
    return number;
}

} // namespace

bool capabilityBit(std::string_view bitmap, unsigned bit) {
    // The kernel prints each word with %lx: a word holds as many bits as its long.
    constexpr unsigned wordBits = sizeof(unsigned long) * CHAR_BIT;
    const unsigned wanted = bit / wordBits;
    unsigned index = 0; // counted from the end: the last word holds bits 0..wordBits-1
    std::size_t end = bitmap.size();
    while (end > 0) {
        std::size_t begin = bitmap.rfind(' ', end - 1);
        begin = begin == std::string_view::npos ? 0 : begin + 1;
        const std::string_view word = bitmap.substr(begin, end - begin);
        if (!word.empty() && word != "\n") {
            if (index == wanted) {
                unsigned long value = 0;
                std::string_view digits = word;
                while (!digits.empty() && (digits.back() == '\n' || digits.back() == '\r')) {
                    digits.remove_suffix(1);
                }
                const auto [ptr, error] =
                    std::from_chars(digits.data(), digits.data() + digits.size(), value, 16);
                if (error != std::errc()) {
                    return false;
                }
                return ((value >> (bit % wordBits)) & 1UL) != 0;
            }
            ++index;
        }
        if (begin == 0) {
            break;
        }
        end = begin - 1;
    }
    return false;
}

std::optional<std::vector<InputNode>> enumerateInputNodes() {
    const Udev context(udev_new());
    if (!context) {
        return std::nullopt;
    }
    const UdevEnumerate enumerate(udev_enumerate_new(context.get()));
    if (!enumerate || udev_enumerate_add_match_subsystem(enumerate.get(), "input") < 0 ||
        udev_enumerate_add_match_sysname(enumerate.get(), "event*") < 0 ||
        udev_enumerate_scan_devices(enumerate.get()) < 0) {
        return std::nullopt;
    }
    std::vector<InputNode> nodes;
    udev_list_entry* entry = nullptr;
    udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(enumerate.get())) {
        const UdevDevice device(
            udev_device_new_from_syspath(context.get(), udev_list_entry_get_name(entry)));
        if (!device) {
            continue; // it went away between the scan and now
        }
        const std::optional<unsigned> number = eventNumber(udev_device_get_sysname(device.get()));
        if (!number) {
            continue;
        }
        InputNode node;
        node.number = *number;
        const char* devnode = udev_device_get_devnode(device.get());
        node.devnode = devnode != nullptr ? std::string(devnode)
                                          : "/dev/input/event" + std::to_string(*number);
        node.devnum = udev_device_get_devnum(device.get());
        node.description = describeEventDevice(device.get());
        nodes.push_back(std::move(node));
    }
    std::sort(nodes.begin(), nodes.end(),
              [](const InputNode& a, const InputNode& b) { return a.number < b.number; });
    return nodes;
}

std::optional<QBDeviceDescription> describeDevnum(std::uint64_t devnum) {
    const Udev context(udev_new());
    if (!context || devnum == 0) {
        return std::nullopt;
    }
    const UdevDevice device(
        udev_device_new_from_devnum(context.get(), 'c', static_cast<dev_t>(devnum)));
    if (!device) {
        return std::nullopt;
    }
    const char* subsystem = udev_device_get_subsystem(device.get());
    if (subsystem == nullptr || std::strcmp(subsystem, "input") != 0) {
        return std::nullopt;
    }
    return describeEventDevice(device.get());
}

} // namespace qb::detail
