// SPDX-License-Identifier: GPL-3.0-or-later
// The grab's device side on the reader thread: it feeds the grab machine, does what the machine
// answers (reads the kernel's buttons, grabs and ungrabs the node, takes the time, releases the
// clone's buttons), tells the main thread the outcome through the channel, and takes the main
// thread's wishes from it.
#pragma once

#include <ctime>
#include <memory>

#include "clone_device.h"
#include "grab_channel.h"
#include "grab_machine.h"
#include "main_thread.h"
#include "packet_router.h"

struct libevdev;

namespace qb::detail {

class GrabDriver {
public:
    GrabDriver(libevdev* dev, int fd, clockid_t clock, std::shared_ptr<GrabChannel> channel);

    // Takes the main thread's wishes (grab on or off, the clone) and tells the machine. False
    // when the sensor is being stopped.
    bool takeWishes();
    // After every SYN_REPORT, once the packet went where fate() said.
    void packetEnded() { tell(GrabMachine::Event::packetEnded); }
    [[nodiscard]] GrabMachine::Fate fate(Micros stamp, bool hasButtonOrWheel) const;
    // The clone and its codes, as the main thread last handed them over.
    [[nodiscard]] CloneDevice* clone() const noexcept { return clone_.get(); }
    [[nodiscard]] const CloneCodes& cloneCodes() const noexcept { return codes_; }
    [[nodiscard]] bool stopping() const noexcept { return stopping_; }
    // The reader ends: lets go of the grab (unless the device vanished), releases the clone's
    // buttons and, when the grab was on and the mouse went away, tells the main thread.
    void finish(bool vanished, const MainThreadPost& post);

private:
    [[nodiscard]] bool buttonsHeld() const;
    [[nodiscard]] bool kernelButtonsHeld() const;
    [[nodiscard]] GrabMachine::Input inputFor(GrabMachine::Event event) const;
    // Feeds the machine and does what it answers until it asks for nothing more.
    void tell(GrabMachine::Event event);
    void report(GrabMachine::Report result);

    libevdev* dev_;
    int fd_;
    clockid_t clock_;
    std::shared_ptr<GrabChannel> channel_;
    GrabMachine machine_;
    bool stopping_ = false;
    std::shared_ptr<CloneDevice> clone_;
    CloneCodes codes_;
};

} // namespace qb::detail
