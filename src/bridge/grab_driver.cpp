// SPDX-License-Identifier: GPL-3.0-or-later
#include "grab_driver.h"

#include <array>
#include <cerrno>
#include <climits>
#include <utility>

#include <libevdev/libevdev.h>
#include <linux/input.h>
#include <sys/ioctl.h>

namespace qb::detail {

namespace {

Micros nowMicros(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<Micros>(now.tv_sec) * 1'000'000 + now.tv_nsec / 1000;
}

// The main thread's wake-up signal may interrupt an ioctl that waits for the node's lock.
int grabRetrying(libevdev* dev, libevdev_grab_mode mode) {
    int rc = 0;
    do {
        rc = libevdev_grab(dev, mode);
    } while (rc == -EINTR);
    return rc;
}

} // namespace

GrabDriver::GrabDriver(libevdev* dev, int fd, clockid_t clock, std::shared_ptr<GrabChannel> channel)
    : dev_(dev), fd_(fd), clock_(clock), channel_(std::move(channel)) {}

bool GrabDriver::takeWishes() {
    bool wanted = false;
    {
        const std::lock_guard lock(channel_->mutex);
        wanted = channel_->enabled;
        stopping_ = channel_->stopping;
        if (channel_->clone != clone_) {
            clone_ = channel_->clone;
            codes_ = clone_ ? CloneCodes(clone_->layout()) : CloneCodes();
        }
    }
    if (stopping_) {
        return false;
    }
    tell(wanted ? GrabMachine::Event::switchedOn : GrabMachine::Event::switchedOff);
    return true;
}

GrabMachine::Fate GrabDriver::fate(Micros stamp, bool hasButtonOrWheel) const {
    return clone_ ? machine_.fate(stamp, hasButtonOrWheel) : GrabMachine::Fate::notOurs;
}

bool GrabDriver::buttonsHeld() const {
    return libevdev_get_event_value(dev_, EV_KEY, BTN_LEFT) != 0 ||
           libevdev_get_event_value(dev_, EV_KEY, BTN_RIGHT) != 0 ||
           libevdev_get_event_value(dev_, EV_KEY, BTN_MIDDLE) != 0;
}

// The kernel's state, ahead of what the reader has read so far.
bool GrabDriver::kernelButtonsHeld() const {
    std::array<unsigned long, (KEY_MAX + 1) / (sizeof(unsigned long) * CHAR_BIT) + 1> keys{};
    int rc = 0;
    do {
        rc = ioctl(fd_, EVIOCGKEY(sizeof keys), keys.data());
    } while (rc < 0 && errno == EINTR);
    if (rc < 0) {
        return false;
    }
    constexpr unsigned bits = sizeof(unsigned long) * CHAR_BIT;
    for (const unsigned code : std::array<unsigned, 3>{BTN_LEFT, BTN_RIGHT, BTN_MIDDLE}) {
        if (((keys[code / bits] >> (code % bits)) & 1UL) != 0) {
            return true;
        }
    }
    return false;
}

GrabMachine::Input GrabDriver::inputFor(GrabMachine::Event event) const {
    GrabMachine::Input input;
    input.event = event;
    input.buttonsHeld = buttonsHeld();
    input.cloneHoldsButtons = clone_ && clone_->heldButtons() != 0;
    return input;
}

void GrabDriver::tell(GrabMachine::Event event) {
    GrabMachine::Answer answer = machine_.step(inputFor(event));
    for (;;) {
        if (answer.releaseClone && clone_) {
            clone_->releaseAll();
        }
        report(answer.report);
        GrabMachine::Input input;
        switch (answer.action) {
        case GrabMachine::Action::none:
            return;
        case GrabMachine::Action::readKernelButtons:
            input = inputFor(GrabMachine::Event::kernelButtons);
            input.buttonsHeld = kernelButtonsHeld();
            break;
        case GrabMachine::Action::grab: {
            const int rc = grabRetrying(dev_, LIBEVDEV_GRAB);
            input =
                inputFor(rc < 0 ? GrabMachine::Event::grabRefused : GrabMachine::Event::grabTaken);
            input.at = nowMicros(clock_);
            break;
        }
        case GrabMachine::Action::ungrab: {
            const Micros at = nowMicros(clock_);
            grabRetrying(dev_, LIBEVDEV_UNGRAB);
            input = inputFor(GrabMachine::Event::released);
            input.at = at;
            break;
        }
        }
        answer = machine_.step(input);
    }
}

void GrabDriver::report(GrabMachine::Report result) {
    if (result == GrabMachine::Report::none) {
        return;
    }
    {
        const std::lock_guard lock(channel_->mutex);
        channel_->grabResult = result;
        if (result == GrabMachine::Report::failed) {
            channel_->enabled = false;
        }
    }
    channel_->changed.notify_all();
}

void GrabDriver::finish(bool vanished, const MainThreadPost& post) {
    if (machine_.holdsGrab() && !vanished) {
        grabRetrying(dev_, LIBEVDEV_UNGRAB);
    }
    bool wasEnabled = false;
    {
        const std::lock_guard lock(channel_->mutex);
        wasEnabled = channel_->enabled;
        channel_->enabled = false;
        channel_->alive = false;
        if (!clone_) {
            clone_ = channel_->clone;
        }
    }
    channel_->changed.notify_all();
    // Nothing more comes from the mouse: an up that never arrives must not leave the desktop
    // with a button held on the clone.
    if (clone_) {
        clone_->releaseAll();
    }
    if (vanished && wasEnabled && post) {
        post([channel = channel_] { deliverGrabNotification(channel, grabDisabledByInput); });
    }
}

} // namespace qb::detail
