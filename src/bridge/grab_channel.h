// SPDX-License-Identifier: GPL-3.0-or-later
// What the reader thread and the main thread share for the grab. The reader hands one
// packet at a time to the main thread and waits for the answer, so there is never more than
// one pending packet, and motion written straight to the clone can never overtake one.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

#include "clone_device.h"
#include "grab_events.h"
#include "grab_machine.h"
#include "main_thread.h"
#include "packet_router.h"

namespace qb::detail {

struct GrabChannel {
    std::mutex mutex;
    std::condition_variable changed;

    // Main thread → reader (under mutex).
    bool enabled = false;  // the grab is on: route packets (grab first if needed)
    bool stopping = false; // the sensor is being stopped
    std::shared_ptr<CloneDevice> clone;

    // Reader → main thread (under mutex).
    bool alive = true; // false once the device vanished or failed
    GrabMachine::Report grabResult = GrabMachine::Report::none;

    // The one pending packet (under mutex): seq 0 means none.
    std::uint64_t pendingSeq = 0;
    std::uint64_t lastSeq = 0;
    bool answered = false;
    GrabQuestion question;

    // Main thread only.
    GrabHandler handler;
};

enum class AskOutcome {
    answered, // `question` holds the main thread's answer
    declined, // the grab was switched off, or the sensor is stopping: pass the packet unchanged
    timedOut, // no answer within the deadline: the grab switched itself off
};

// On the reader thread: hands the packet's events to the handler on the main thread and waits
// for the answer. After a time-out the main thread hears of it (grabDisabledByTimeout).
AskOutcome askMainThread(const std::shared_ptr<GrabChannel>& channel, GrabQuestion& question,
                         const MainThreadPost& post);

// On the main thread: runs the handler for packet `seq` if the reader still waits for it.
void deliverGrabPacket(const std::shared_ptr<GrabChannel>& channel, std::uint64_t seq);
// On the main thread: tells the handler that the grab was switched off (grabDisabledBy*).
void deliverGrabNotification(const std::shared_ptr<GrabChannel>& channel, std::uint32_t type);

} // namespace qb::detail
