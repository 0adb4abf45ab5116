// SPDX-License-Identifier: GPL-3.0-or-later
#include "battery.h"

#include <charconv>
#include <cstring>
#include <memory>

#include <libudev.h>

namespace qb {

namespace {

struct UdevDeleter {
    void operator()(udev* u) const noexcept { udev_unref(u); }
    void operator()(udev_enumerate* e) const noexcept { udev_enumerate_unref(e); }
    void operator()(udev_device* d) const noexcept { udev_device_unref(d); }
};

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) {
        text.remove_suffix(1);
    }
    return text;
}

std::string_view nameOf(const std::string& eventNode) {
    const std::size_t slash = eventNode.rfind('/');
    return slash == std::string::npos ? std::string_view(eventNode)
                                      : std::string_view(eventNode).substr(slash + 1);
}

} // namespace

std::optional<BatteryState> parseBattery(std::string_view capacity, std::string_view status) {
    capacity = trimmed(capacity);
    int level = -1;
    const auto [end, error] =
        std::from_chars(capacity.data(), capacity.data() + capacity.size(), level);
    if (capacity.empty() || error != std::errc() || end != capacity.data() + capacity.size() ||
        level < 0 || level > 100) {
        return std::nullopt;
    }
    return BatteryState{level, trimmed(status) == "Charging"};
}

std::optional<BatteryState> readMouseBattery(const std::string& eventNode) {
    const std::string sysname(nameOf(eventNode));
    if (!sysname.starts_with("event")) {
        return std::nullopt;
    }
    const std::unique_ptr<udev, UdevDeleter> context(udev_new());
    if (!context) {
        return std::nullopt;
    }
    const std::unique_ptr<udev_device, UdevDeleter> event(
        udev_device_new_from_subsystem_sysname(context.get(), "input", sysname.c_str()));
    if (!event) {
        return std::nullopt;
    }
    // Owned by `event`.
    udev_device* hid = udev_device_get_parent_with_subsystem_devtype(event.get(), "hid", nullptr);
    if (hid == nullptr) {
        return std::nullopt;
    }
    const std::unique_ptr<udev_enumerate, UdevDeleter> enumerate(udev_enumerate_new(context.get()));
    if (!enumerate || udev_enumerate_add_match_subsystem(enumerate.get(), "power_supply") < 0 ||
        udev_enumerate_add_match_parent(enumerate.get(), hid) < 0 ||
        udev_enumerate_scan_devices(enumerate.get()) < 0) {
        return std::nullopt;
    }
    udev_list_entry* entry = nullptr;
    udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(enumerate.get())) {
        const std::unique_ptr<udev_device, UdevDeleter> supply(
            udev_device_new_from_syspath(context.get(), udev_list_entry_get_name(entry)));
        if (!supply) {
            continue;
        }
        const char* type = udev_device_get_sysattr_value(supply.get(), "type");
        if (type == nullptr || std::string_view(trimmed(type)) != "Battery") {
            continue;
        }
        const char* capacity = udev_device_get_sysattr_value(supply.get(), "capacity");
        const char* status = udev_device_get_sysattr_value(supply.get(), "status");
        if (capacity == nullptr) {
            continue; // the device did not answer; nothing is known
        }
        return parseBattery(capacity, status != nullptr ? status : "");
    }
    return std::nullopt;
}

} // namespace qb
