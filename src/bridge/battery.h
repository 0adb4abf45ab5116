// SPDX-License-Identifier: GPL-3.0-or-later
// The connected mouse's battery: the power supply the kernel's HID layer makes for a device
// whose report descriptor carries the battery strength usage (the Magic Mouse 2 does, the
// first model does not). It sits below the HID device, beside the mouse's input device.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "main_thread.h"

namespace qb {

struct BatteryState {
    int level = 0; // percent, 0..100
    bool charging = false;
    friend bool operator==(const BatteryState&, const BatteryState&) = default;
};

// The state from the power supply's "capacity" and "status" attributes; nothing when the
// capacity is not a number from 0 to 100 (the device could not be asked).
std::optional<BatteryState> parseBattery(std::string_view capacity, std::string_view status);

// The battery of the HID device behind the event node (/dev/input/eventN), found in the sysfs
// tree at `sysRoot`; nothing when it has none or it cannot be read. Reading the capacity may
// make the kernel ask the device for its level, a feature report round trip that can take
// seconds over Bluetooth until the mouse has reported by itself: BatteryReader does it away
// from the main thread.
std::optional<BatteryState> readMouseBattery(const std::string& eventNode,
                                             const std::filesystem::path& sysRoot = "/sys");

// Reads the battery on a thread of its own and hands the answer to the main thread, which
// keeps answering the grab meanwhile. One read runs at a time: one asked for meanwhile waits
// for it to end, and of several waiting only the last runs (the others are never answered).
// The kernel gives a device's answer a few seconds at most, so the wait is bounded too.
class BatteryReader {
public:
    using Done = std::function<void(std::optional<BatteryState>)>;

    // `post` brings each answer to the main thread.
    explicit BatteryReader(MainThreadPost post, std::filesystem::path sysRoot = "/sys");
    // Never waits for a read in flight: its thread ends by itself once the kernel answers,
    // and posts nothing then.
    ~BatteryReader();
    BatteryReader(const BatteryReader&) = delete;
    BatteryReader& operator=(const BatteryReader&) = delete;

    // On the main thread: reads the battery behind `eventNode`; `done` runs later on the
    // main thread with what was read, unless the reader is gone by then.
    void read(std::string eventNode, Done done);
    // Whether a read is running (its answer has not reached the main thread yet).
    [[nodiscard]] bool reading() const { return running_; }

private:
    struct Shared;
    struct Request {
        std::string eventNode;
        Done done;
    };
    void start(Request request);
    void finished(std::optional<BatteryState> state);

    std::shared_ptr<Shared> shared_;
    std::filesystem::path sysRoot_;
    bool running_ = false;
    Done done_;                      // the running read's
    std::optional<Request> waiting_; // the read to run once the running one has answered
};

} // namespace qb
