// SPDX-License-Identifier: GPL-3.0-or-later
// Magic Mice coming and going, and their batteries changing, as udev announces them. The
// monitor's socket is watched on the main loop, so its handler runs on the main thread.
//
// Where udevd runs, the monitor listens to udevd's events: they come after the rules ran, so
// the node already carries the seat's access rights when the program opens it. Without udevd
// (containers, early boot, the test VM) it listens to the kernel's uevents straight away; the
// node exists then too, since devtmpfs makes it before the kernel announces the device.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "bridge.h"

class QSocketNotifier;
struct udev;
struct udev_monitor;

namespace qb {

struct DeviceChange {
    enum class Kind {
        mouseAdded,     // a Magic Mouse's event node appeared (never one of the program's own)
        nodeRemoved,    // an event node went away: which device it was cannot be read any more
        batteryChanged, // a power supply appeared, changed or went away
    };
    Kind kind = Kind::nodeRemoved;
    std::string devnode; // /dev/input/eventN; empty for batteryChanged
};

// What a uevent means to the program: `action` and `subsystem` as udev gives them, `sysname`
// the kernel's name (event5, hid-...-battery), `description` the event node's, read while it
// exists; `ofHidDevice` whether a power supply belongs to a HID device (a laptop's own
// battery does not, and changes every minute). Nothing for events that do not matter (other
// subsystems, the inputN parents, devices that are not a usable Magic Mouse).
std::optional<DeviceChange> classifyUevent(std::string_view action, std::string_view subsystem,
                                           std::string_view sysname, std::string devnode,
                                           const QBDeviceDescription& description,
                                           bool ofHidDevice = true);

class DeviceMonitor {
public:
    using Handler = std::function<void(const DeviceChange&)>;
    enum class Source { udev, kernel };

    // Starts watching on the current thread's event loop (the main thread's); nothing when
    // neither source can be opened. `source` forces one, else udevd's when it runs.
    static std::unique_ptr<DeviceMonitor> start(Handler handler,
                                                std::optional<Source> source = std::nullopt);
    ~DeviceMonitor();
    DeviceMonitor(const DeviceMonitor&) = delete;
    DeviceMonitor& operator=(const DeviceMonitor&) = delete;

    [[nodiscard]] Source source() const { return source_; }
    // "udev" or "kernel", for diagnostics.
    [[nodiscard]] const char* sourceName() const;
    // Reads and hands on every pending event; the socket notifier calls it.
    void dispatch();

private:
    DeviceMonitor(Handler handler, Source source, udev* context, udev_monitor* monitor);

    Handler handler_;
    Source source_;
    udev* context_;
    udev_monitor* monitor_;
    std::unique_ptr<QSocketNotifier> notifier_;
};

// Whether udevd runs on this machine (its control socket exists).
[[nodiscard]] bool udevDaemonRunning();

} // namespace qb
