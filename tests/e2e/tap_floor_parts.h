// SPDX-License-Identifier: GPL-3.0-or-later
// What both tap floors of the benchmark do alike: spot the packet that lifts a finger, arm a
// timerfd 80 ms after it, and write a left click to a uinput mouse of their own in one write.
#pragma once

#include <array>

#include <linux/input.h>

struct libevdev_uinput;

namespace qb::e2e {

// Fed every event of the mouse in order: true at the SYN_REPORT of a packet that lifted a
// finger.
class LiftSpotter {
public:
    bool endsLift(const input_event& event);

private:
    bool lifted_ = false;
};

// A uinput mouse named `name` with a left button; nullptr (after printing "failed uinput")
// when it cannot be made.
libevdev_uinput* createClickMouse(const char* name);
// The left button's down and up with their reports, for one write.
const std::array<input_event, 4>& leftClick();
// Arms `timer` (CLOCK_MONOTONIC) for 80 ms from now, as an absolute deadline.
void armTapDelay(int timer);

} // namespace qb::e2e
