// SPDX-License-Identifier: GPL-3.0-or-later
// A Magic Mouse read through its hidraw node while another driver than hid-magicmouse holds it
// (the USB-C model before Linux 6.16): the second source of the mouse's events beside its
// evdev node. It switches the touch reports on where the driver would, translates every raw
// report into the events the driver would deliver (touch_report_translation.h), and holds the
// generic driver's event node grabbed while the program drives the mouse, so that the desktop
// sees only what the program writes on its clone: the motion, buttons and wheel of these same
// events.
//
//   auto source = HidrawSource::open(mouse, error);   // mouse: driveOf() == rawHid
//   // (a keeper attached first where !pointerSurvivesSwitchOn(mouse))
//   source->switchOn();                                // where the driver would
//   source->hold();                                    // the generic node delivers nothing now
//   std::vector<input_event> events;
//   while (source->read(events, -1) == HidrawSource::Read::events) { feed(events); ... }
//
// A reader thread owns it; wake() alone may come from another thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <linux/input.h>

#include "hid_mice.h"
#include "raw_mouse_device.h"
#include "touch_report_translation.h"

namespace qb::detail {

class HidrawSource {
public:
    // Opens the mouse's hidraw node and its generic event node. Nothing on failure, with
    // `error` the errno of the open that failed (EACCES without the udev rule's access).
    [[nodiscard]] static std::unique_ptr<HidrawSource>
    open(const HidMouse& mouse, int& error,
         const DriverParameters& parameters = readDriverParameters());
    ~HidrawSource(); // releases the generic node and closes both nodes
    HidrawSource(const HidrawSource&) = delete;
    HidrawSource& operator=(const HidrawSource&) = delete;

    // The evdev device the driver would have made for this mouse: the reader keeps its state
    // in it (applyEvents) and the clone copies it (CloneLayout::of).
    [[nodiscard]] libevdev* device() const noexcept { return device_.get(); }
    [[nodiscard]] const HidMouse& mouse() const noexcept { return mouse_; }

    // Switches the touch reports on where the driver would (f1 02 01 over Bluetooth, with
    // its one retry; nothing over USB): 0 or the errno. Nothing switches them off again until
    // the mouse reconnects, so where the generic driver's pointer would not survive it
    // (pointerSurvivesSwitchOn), the keeper must be attached before this.
    int switchOn() noexcept;

    // Grabs the generic driver's event node (EVIOCGRAB): 0 or the errno (EBUSY: another
    // program holds it). Every event of it is then read and dropped here.
    int hold() noexcept;
    // Lets it go: the generic driver's own pointer reaches the desktop again.
    void release() noexcept;
    [[nodiscard]] bool holding() const noexcept { return holding_; }

    enum class Read {
        events,  // `out` got the events of every report that was waiting (maybe none passed)
        timeout, // nothing within the time-out
        woken,   // wake() was called
        gone,    // the mouse went away (unplugged, disconnected)
        failed,  // another read error
    };
    // Waits up to `timeoutMs` (-1: no limit) for reports, then appends the events of each
    // report waiting, stamped with the time it was read (CLOCK_MONOTONIC).
    Read read(std::vector<input_event>& out, int timeoutMs);
    // Makes a read in progress, or the next one, return `woken`.
    void wake() noexcept;

    [[nodiscard]] int hidrawFd() const noexcept { return hidrawFd_; }
    // The buttons the mouse holds down as its reports said (bit 0 left, 1 right, 2 middle): the
    // kernel's view, for the grab, which waits until none is held.
    [[nodiscard]] unsigned heldButtons() const noexcept { return translator_->heldButtons(); }

private:
    HidrawSource() = default;
    void drainGeneric() noexcept;

    HidMouse mouse_;
    int hidrawFd_ = -1;
    int genericFd_ = -1;
    int wakeFd_ = -1;
    bool holding_ = false;
    LibevdevPtr device_;
    std::unique_ptr<MagicMouseTranslator> translator_;
};

} // namespace qb::detail
