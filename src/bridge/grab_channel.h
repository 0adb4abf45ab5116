// SPDX-License-Identifier: GPL-3.0-or-later
// What the reader thread and the main thread share for the grab. The reader hands one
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
#include "mouse_grab.h"

namespace qb::detail {

// Button events plus one wheel event: more than a mouse packet ever holds.
inline constexpr std::size_t maxTapEventsPerPacket = 8;

enum class GrabResult { none, grabbed, deferred, failed };

struct GrabChannel {
    std::mutex mutex;
    std::condition_variable changed;

    // Main thread → reader (under mutex).
    bool enabled = false;  // the grab is on: route packets (grab first if needed)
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
    std::array<GrabEvent, maxTapEventsPerPacket> events{};
    std::array<bool, maxTapEventsPerPacket> pass{};

    // Main thread only.
    GrabHandler handler;
};

// On the main thread: runs the handler for packet `seq` if the reader still waits for it.
void deliverGrabPacket(const std::shared_ptr<GrabChannel>& channel, std::uint64_t seq);
// On the main thread: tells the handler that the grab was switched off (grabDisabledBy*).
void deliverGrabNotification(const std::shared_ptr<GrabChannel>& channel, std::uint32_t type);

} // namespace qb::detail
