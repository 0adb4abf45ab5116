// SPDX-License-Identifier: GPL-3.0-or-later
#include "device_monitor.h"

#include <libudev.h>
#include <unistd.h>

#include <QSocketNotifier>

#include "input_devices.h"

namespace qb {

// Turns udev or kernel events about input nodes and power supplies into DeviceChange values and
// passes them to a handler. start opens the monitor and gives it, with its context, to the
// constructor, whose socket notifier calls dispatch when data arrives. dispatch reads what it
// needs from the device, lets classifyUevent decide and calls the handler when there is a result.
// classifyUevent works on its arguments alone and opens no device.
std::optional<DeviceChange> classifyUevent(std::string_view action, std::string_view subsystem,
                                           std::string_view sysname, std::string devnode,
                                           const QBDeviceDescription& description,
                                           bool ofHidDevice) {
    if (subsystem == "power_supply") {
        if (ofHidDevice && (action == "add" || action == "change" || action == "remove")) {
            return DeviceChange{DeviceChange::Kind::batteryChanged, {}};
        }
        return std::nullopt;
    }
    // Only the event nodes: the inputN parent comes and goes with them.
    if (subsystem != "input" || !sysname.starts_with("event") || devnode.empty()) {
        return std::nullopt;
    }
    // Decided before the mouse test, because dispatch passes an empty description for a removal.
    // Each event node's removal is therefore reported, and the handler has to compare the path
    // with the nodes it knows.
    if (action == "remove") {
        return DeviceChange{DeviceChange::Kind::nodeRemoved, std::move(devnode)};
    }
    // A node that counts as a mouse but lacks slots, tracking ids or touch positions is not
    // reported.
    if (action == "add" && mouseService(description) && QBHasSensorAxes(description)) {
        return DeviceChange{DeviceChange::Kind::mouseAdded, std::move(devnode)};
    }
    return std::nullopt;
}

bool udevDaemonRunning() {
    // F_OK asks only whether the path exists, so no right to open the socket is needed.
    return ::access("/run/udev/control", F_OK) == 0;
}

std::unique_ptr<DeviceMonitor> DeviceMonitor::start(Handler handler, std::optional<Source> source) {
    const Source chosen = source.value_or(udevDaemonRunning() ? Source::udev : Source::kernel);
    udev* context = udev_new();
    if (context == nullptr) {
        return nullptr;
    }
    udev_monitor* monitor =
        udev_monitor_new_from_netlink(context, chosen == Source::udev ? "udev" : "kernel");
    // The filters are set before receiving is enabled, so events of other subsystems do not queue
    // up. A failure at any step releases the monitor, if there is one, and then the context.
    if (monitor == nullptr ||
        udev_monitor_filter_add_match_subsystem_devtype(monitor, "input", nullptr) < 0 ||
        udev_monitor_filter_add_match_subsystem_devtype(monitor, "power_supply", nullptr) < 0 ||
        udev_monitor_enable_receiving(monitor) < 0) {
        if (monitor != nullptr) {
            udev_monitor_unref(monitor);
        }
        udev_unref(context);
        return nullptr;
    }
    // A burst of uevents (a hub with many devices) must not overflow the socket between two
    // passes of the event loop.
    udev_monitor_set_receive_buffer_size(monitor, 1024 * 1024);
    // The constructor is private, which rules out std::make_unique. From here on the object owns
    // both handles.
    return std::unique_ptr<DeviceMonitor>(
        new DeviceMonitor(std::move(handler), chosen, context, monitor));
}

DeviceMonitor::DeviceMonitor(Handler handler, Source source, udev* context, udev_monitor* monitor)
    : handler_(std::move(handler)), source_(source), context_(context), monitor_(monitor) {
    notifier_ =
        std::make_unique<QSocketNotifier>(udev_monitor_get_fd(monitor_), QSocketNotifier::Read);
    // The notifier is also the connection's context object, so the captured pointer is not used
    // after the notifier is gone.
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(),
                     [this] { dispatch(); });
}

DeviceMonitor::~DeviceMonitor() {
    // The notifier watches the monitor's descriptor and must go before the monitor that owns it.
    notifier_.reset();
    udev_monitor_unref(monitor_);
    udev_unref(context_);
}

const char* DeviceMonitor::sourceName() const {
    return source_ == Source::udev ? "udev" : "kernel";
}

void DeviceMonitor::dispatch() {
    // The socket is non-blocking: receive until it is empty, so one wake-up handles a burst.
    while (udev_device* device = udev_monitor_receive_device(monitor_)) {
        const char* action = udev_device_get_action(device);
        const char* subsystem = udev_device_get_subsystem(device);
        const char* sysname = udev_device_get_sysname(device);
        const char* devnode = udev_device_get_devnode(device);
        // libudev returns null for a missing property, and a string_view must not be built from
        // null.
        std::string_view actionText = action != nullptr ? action : "";
        // Describing reads sysfs, which is gone once the device is removed.
        // A removed device has no parents left to look at; its removal is reported anyway.
        const bool ofHidDevice =
            actionText == "remove" ||
            udev_device_get_parent_with_subsystem_devtype(device, "hid", nullptr) != nullptr;
        const QBDeviceDescription description =
            actionText == "add" ? detail::describeEventDevice(device) : QBDeviceDescription{};
        const std::optional<DeviceChange> change = classifyUevent(
            actionText, subsystem != nullptr ? subsystem : "", sysname != nullptr ? sysname : "",
            devnode != nullptr ? std::string(devnode) : std::string(), description, ofHidDevice);
        // The texts read above belong to the device and end with it; the change holds its own copy
        // of the node path, so the handler can run afterwards.
        udev_device_unref(device);
        // Calling an empty std::function would throw; without a handler the events are still
        // drained.
        if (change && handler_) {
            handler_(*change);
        }
    }
}

} // namespace qb
