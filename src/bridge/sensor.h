// SPDX-License-Identifier: GPL-3.0-or-later
// The touch sensor and the grab of the Magic Mouse: one object that holds the reader thread,
// its hand-off to the main thread and the mouse's uinput clone. All its operations run on the
// main thread. Everything the reader sends the main thread (contact frames, the grab's
// packets and its notifications) goes through the one post the sensor is built with, so the
// main thread sees them in the order the device produced them.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "bridge.h"
#include "grab_events.h"
#include "main_thread.h"

namespace qb {

class MainThreadQueue;

namespace detail {
class CloneDevice;
class SensorReader;
} // namespace detail

class Sensor {
public:
    explicit Sensor(MainThreadPost post);
    // Everything through `queue` (which outlives the sensor): frames without an allocation.
    explicit Sensor(MainThreadQueue& queue);
    ~Sensor();
    Sensor(const Sensor&) = delete;
    Sensor& operator=(const Sensor&) = delete;

    // (Re)connects: stops any earlier connection, finds the first Magic Mouse in a stable
    // order (by event node number), opens it, makes its clone if there is none for it yet, and
    // starts its reader thread. `client` is then called on the main thread with every contact
    // frame. True when connected; always leaves a status key.
    bool start(QBClient client);
    // Disconnects; safe at any time. Stops the reader thread before it returns. The clone
    // stays, so a button it holds can still be released and a reconnection reuses it.
    void stop();
    // "sensor.not_started", "sensor.unavailable", "sensor.incompatible", "sensor.missing",
    // "sensor.connected" or "sensor.blocked". Never null; changes only at the next start.
    [[nodiscard]] const char* status() const noexcept { return status_.data(); }
    // The errno of a failed open for "sensor.blocked"; 0 after every other outcome.
    [[nodiscard]] std::int32_t statusError() const noexcept { return statusError_; }
    // The Magic Mouse's node that the last start found, whether it could open it or not.
    [[nodiscard]] const std::string& knownNode() const noexcept { return knownNode_; }
    // Which way the mouse the last start found is driven, as a localization key beside the
    // status key: "drive.kernel" (hid-magicmouse, whose node the sensor reads), "drive.raw"
    // (the program, through the mouse's hidraw node), "drive.plain" (another driver that gives
    // the program nothing: the USB-C model before Linux 6.16 while the program does not drive
    // it itself); empty before a start, when no mouse was found and when it could not be opened.
    [[nodiscard]] const char* driveKey() const noexcept { return driveKey_; }

    // Grabs the connected mouse (once no button is held) and routes its packets through
    // `handler` on the main thread. False when there is no connected mouse or the clone or
    // the grab cannot be made.
    bool grabEnable(GrabHandler handler);
    // Ungrabs; the clone stays. Safe when not enabled.
    void grabDisable();
    [[nodiscard]] bool grabEnabled() const;
    // Writes the button's up (and SYN_REPORT) on the clone: releases a rewritten button that
    // is held when the grab is disabled or the device vanished. False when there is no clone.
    bool grabReleaseButton(std::int64_t button);
    // Removes the clone after a stop (the next start makes one again), so that no device of
    // the program stays while its login session is not the active one. A button it holds is
    // released as it goes.
    void closeClone();
    // The clone's event node (/dev/input/eventN) once it exists, else null.
    [[nodiscard]] const char* cloneNode() const;

private:
    void setStatus(const char* key);
    // The clone for the open reader's mouse: the one there is when it fits, else a new one.
    bool ensureClone();

    MainThreadPost post_;
    MainThreadQueue* queue_ = nullptr;
    std::array<char, 256> status_{"sensor.not_started"};
    std::int32_t statusError_ = 0;
    std::string knownNode_;
    const char* driveKey_ = "";
    std::unique_ptr<detail::SensorReader> reader_;
    std::shared_ptr<detail::CloneDevice> clone_;
};

} // namespace qb
