// SPDX-License-Identifier: GPL-3.0-or-later
// What the reader thread and the main thread share for the click tap. The reader hands one
// packet at a time to the main thread and waits for the answer, so there is never more than
// one pending packet, and motion written straight to the clone can never overtake one.
#pragma once

#include <array>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>

#include "clone_device.h"
#include "grab_tap.h"

namespace qb::detail {

// Button events plus one wheel event: more than a mouse packet ever holds.
inline constexpr std::size_t maxTapEventsPerPacket = 8;

enum class GrabResult { none, grabbed, deferred, failed };

struct TapChannel {
    std::mutex mutex;
    std::condition_variable changed;

    // Main thread → reader (under mutex).
    bool enabled = false;  // the tap is on: route packets (grab first if needed)
    bool stopping = false; // the sensor is being stopped
    std::shared_ptr<CloneDevice> clone;

    // Reader → main thread (under mutex).
    bool alive = true; // false once the device vanished or failed
    GrabResult grabResult = GrabResult::none;
    int grabError = 0;

    // The one pending packet (under mutex): seq 0 means none.
    std::uint64_t pendingSeq = 0;
    std::uint64_t lastSeq = 0;
    bool answered = false;
    std::size_t eventCount = 0;
    std::array<TapEvent, maxTapEventsPerPacket> events{};
    std::array<bool, maxTapEventsPerPacket> pass{};

    // Main thread only.
    TapHandler handler;
};

// On the main thread: runs the handler for packet `seq` if the reader still waits for it.
void deliverTapPacket(const std::shared_ptr<TapChannel>& channel, std::uint64_t seq);
// On the main thread: tells the handler that the tap was switched off (tapDisabledBy*).
void deliverTapNotification(const std::shared_ptr<TapChannel>& channel, std::uint32_t type);

} // namespace qb::detail
