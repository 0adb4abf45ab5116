// SPDX-License-Identifier: GPL-3.0-or-later
// The two permissions the program needs, answered without prompting. The functions ask the
// system each time; a PermissionWatch keeps their answers until inotify reports a change of the
// nodes they depend on, so that the status line can ask five times a second for nothing.
#pragma once

#include <memory>
#include <optional>
#include <string>

class QSocketNotifier;

namespace qb {

// May post input: /dev/uinput is a character device that opens for writing (the user may, and
// its driver is there).
bool QBMayPostInput();
// May watch input: the Magic Mouse's event node (`sensorNode`, the one the sensor last
// found) can be opened for reading (with no mouse known: the input event nodes can be).
bool QBMayWatchInput(const std::string& sensorNode);

class PermissionWatch {
public:
    // Watches `devDir` (the device directory: /dev, or another one that holds uinput and
    // input/ the same way) on the current thread's event loop. Where inotify cannot watch it,
    // every query asks the system.
    explicit PermissionWatch(std::string devDir = "/dev");
    ~PermissionWatch();
    PermissionWatch(const PermissionWatch&) = delete;
    PermissionWatch& operator=(const PermissionWatch&) = delete;

    // As QBMayPostInput() and QBMayWatchInput(), for the nodes under `devDir`.
    bool mayPostInput();
    bool mayWatchInput(const std::string& sensorNode);
    // Reads the pending inotify events and forgets the answers they touch; the event loop
    // calls it when the descriptor is readable.
    void dispatch();
    // Forgets every answer, so the next query asks the system. For news of a device that
    // came or went which may reach the caller before inotify's event does: a node name the
    // kernel hands out again must not keep the answer of the node that had it before.
    void forgetAll();
    [[nodiscard]] bool watching() const { return fd_ >= 0; }

private:
    void watchInputDirectory();
    void stopWatching();

    std::string devDir_;
    std::string inputDir_;
    int fd_ = -1;
    int devWatch_ = -1;
    int inputWatch_ = -1;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::optional<bool> mayPost_;
    std::optional<bool> mayWatch_;
    std::string mayWatchNode_; // the sensor node `mayWatch_` answers for
};

} // namespace qb
