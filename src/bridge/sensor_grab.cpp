// SPDX-License-Identifier: GPL-3.0-or-later
// The grab's main-thread side: switching it on and off, and the clone that outlives both the
// grab and the mouse.
#include <chrono>

#include "clone_device.h"
#include "grab_channel.h"
#include "sensor.h"
#include "sensor_reader.h"

namespace qb {

namespace {

// How long enabling waits for the reader to say whether the grab worked. The reader answers
// within microseconds unless the machine is very busy; without an answer the grab is
// assumed to be on its way.
constexpr auto grabAnswerWait = std::chrono::milliseconds(500);

} // namespace

bool Sensor::grabEnable(GrabHandler handler) {
    if (!reader_ || !post_) {
        return false;
    }
    const std::shared_ptr<detail::GrabChannel>& channel = reader_->channel();
    {
        const std::lock_guard lock(channel->mutex);
        if (!channel->alive) {
            return false;
        }
        if (channel->enabled) {
            channel->handler = std::move(handler);
            return true;
        }
    }
    // Made when the mouse was connected; made here only when that failed.
    if (!ensureClone()) {
        return false;
    }
    channel->handler = std::move(handler);
    std::unique_lock lock(channel->mutex);
    channel->clone = clone_;
    channel->enabled = true;
    channel->grabResult = detail::GrabMachine::Report::none;
    reader_->wake();
    channel->changed.wait_for(lock, grabAnswerWait, [&] {
        return channel->grabResult != detail::GrabMachine::Report::none || !channel->alive;
    });
    if (channel->grabResult == detail::GrabMachine::Report::failed || !channel->alive) {
        channel->enabled = false;
        return false;
    }
    return true;
}

void Sensor::grabDisable() {
    if (!reader_) {
        return;
    }
    const std::shared_ptr<detail::GrabChannel>& channel = reader_->channel();
    {
        const std::lock_guard lock(channel->mutex);
        channel->enabled = false;
    }
    channel->changed.notify_all(); // a packet waiting for its answer now passes unchanged
    reader_->wake();
}

bool Sensor::grabEnabled() const {
    if (!reader_) {
        return false;
    }
    const std::shared_ptr<detail::GrabChannel>& channel = reader_->channel();
    const std::lock_guard lock(channel->mutex);
    return channel->enabled && channel->alive;
}

bool Sensor::grabReleaseButton(std::int64_t button) {
    return clone_ && clone_->releaseButton(button);
}

const char* Sensor::cloneNode() const {
    return clone_ ? clone_->devnode() : nullptr;
}

namespace detail {

void deliverGrabNotification(const std::shared_ptr<GrabChannel>& channel, std::uint32_t type) {
    {
        // A notification of a connection that was stopped or replaced since means nothing any
        // more: stopping the reader marks its channel.
        const std::lock_guard lock(channel->mutex);
        if (channel->stopping) {
            return;
        }
    }
    if (channel->handler) {
        GrabEvent none;
        channel->handler(type, none);
    }
}

} // namespace detail

} // namespace qb
