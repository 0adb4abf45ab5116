// SPDX-License-Identifier: GPL-3.0-or-later
// The grab's main-thread side: switching it on and off, answering the reader's packets
// through the handler, and the clone that outlives both the grab and the mouse.
#include "mouse_grab.h"

#include <chrono>

#include <QCoreApplication>

#include "clone_device.h"
#include "grab_channel.h"
#include "sensor_internal.h"
#include "sensor_reader.h"

namespace qb {

namespace {

// How long enabling waits for the reader to say whether the grab worked. The reader answers
// within microseconds unless the machine is very busy; without an answer the grab is
// assumed to be on its way.
constexpr auto grabAnswerWait = std::chrono::milliseconds(500);

// Made on the first enable and kept: a button it holds can be released after the mouse has
// gone, and re-enabling does not make the desktop see a new device each time.
std::shared_ptr<detail::CloneDevice> clone;

std::shared_ptr<detail::GrabChannel> currentChannel() {
    detail::SensorReader* reader = detail::currentReader();
    return reader != nullptr ? reader->channel() : nullptr;
}

} // namespace

bool QBGrabEnable(GrabHandler handler) {
    detail::SensorReader* reader = detail::currentReader();
    if (reader == nullptr || QCoreApplication::instance() == nullptr) {
        return false;
    }
    const std::shared_ptr<detail::GrabChannel>& channel = reader->channel();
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
    if (!clone || clone->layout() != reader->cloneLayout()) {
        clone.reset();
        int error = 0;
        clone = detail::CloneDevice::create(reader->cloneLayout(), error);
        if (!clone) {
            return false;
        }
    }
    channel->handler = std::move(handler);
    std::unique_lock lock(channel->mutex);
    channel->clone = clone;
    channel->enabled = true;
    channel->grabResult = detail::GrabMachine::Report::none;
    reader->wake();
    channel->changed.wait_for(lock, grabAnswerWait, [&] {
        return channel->grabResult != detail::GrabMachine::Report::none || !channel->alive;
    });
    if (channel->grabResult == detail::GrabMachine::Report::failed || !channel->alive) {
        channel->enabled = false;
        return false;
    }
    return true;
}

void QBGrabDisable() {
    detail::SensorReader* reader = detail::currentReader();
    if (reader == nullptr) {
        return;
    }
    const std::shared_ptr<detail::GrabChannel>& channel = reader->channel();
    {
        const std::lock_guard lock(channel->mutex);
        channel->enabled = false;
    }
    channel->changed.notify_all(); // a packet waiting for its answer now passes unchanged
    reader->wake();
}

bool QBGrabEnabled() {
    const std::shared_ptr<detail::GrabChannel> channel = currentChannel();
    if (!channel) {
        return false;
    }
    const std::lock_guard lock(channel->mutex);
    return channel->enabled && channel->alive;
}

bool QBGrabReleaseButton(std::int64_t button) {
    return clone && clone->releaseButton(button);
}

const char* QBGrabCloneNode() {
    return clone ? clone->devnode() : nullptr;
}

namespace detail {

void deliverGrabNotification(const std::shared_ptr<GrabChannel>& channel, std::uint32_t type) {
    // A notification of a connection that was replaced since means nothing any more.
    if (channel != currentChannel() || !channel->handler) {
        return;
    }
    GrabEvent none;
    channel->handler(type, none);
}

} // namespace detail

} // namespace qb
