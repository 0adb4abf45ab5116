// SPDX-License-Identifier: GPL-3.0-or-later
#include "tap_floor_parts.h"

#include <cstdint>
#include <cstdio>
#include <ctime>

#include <libevdev/libevdev-uinput.h>
#include <libevdev/libevdev.h>
#include <sys/timerfd.h>

namespace qb::e2e {

namespace {

// Zeroing leaves the timestamp at 0, which is enough because uinput ignores the time in written
// events.
input_event event(std::uint16_t type, std::uint16_t code, std::int32_t value) {
    input_event e{};
    e.type = type;
    e.code = code;
    e.value = value;
    return e;
}

} // namespace

bool LiftSpotter::endsLift(const input_event& e) {
    if (e.type == EV_ABS && e.code == ABS_MT_TRACKING_ID && e.value == -1) {
        // The -1 ends one slot's contact; the flag waits for SYN_REPORT, so two fingers lifted in
        // one packet still give a single true.
        lifted_ = true;
    } else if (e.type == EV_SYN && e.code == SYN_REPORT && lifted_) {
        lifted_ = false;
        return true;
    }
    return false;
}

libevdev_uinput* createClickMouse(const char* name) {
    libevdev* device = libevdev_new();
    libevdev_set_name(device, name);
    libevdev_enable_event_code(device, EV_KEY, BTN_LEFT, nullptr);
    libevdev_enable_event_code(device, EV_REL, REL_X, nullptr);
    libevdev_enable_event_code(device, EV_REL, REL_Y, nullptr);
    libevdev_uinput* uinput = nullptr;
    // In managed mode libevdev opens the uinput node itself and closes it in
    // libevdev_uinput_destroy, which is left to the caller.
    if (libevdev_uinput_create_from_device(device, LIBEVDEV_UINPUT_OPEN_MANAGED, &uinput) != 0) {
        std::printf("failed uinput\n");
        uinput = nullptr;
    }
    // The kernel's device is made: the description is not needed for it any more.
    libevdev_free(device);
    return uinput;
}

const std::array<input_event, 4>& leftClick() {
    // The report between down and up puts them in separate packets, so readers see a press and
    // then a release.
    static const std::array<input_event, 4> click{
        event(EV_KEY, BTN_LEFT, 1), event(EV_SYN, SYN_REPORT, 0), event(EV_KEY, BTN_LEFT, 0),
        event(EV_SYN, SYN_REPORT, 0)};
    return click;
}

void armTapDelay(int timer) {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    itimerspec at{};
    at.it_value.tv_sec = now.tv_sec;
    at.it_value.tv_nsec = now.tv_nsec + 80'000'000L;
    // timerfd_settime rejects nanoseconds of a full second or more, so 950,000,000 + 80,000,000
    // becomes one second more and 30,000,000.
    if (at.it_value.tv_nsec >= 1'000'000'000L) {
        at.it_value.tv_sec += 1;
        at.it_value.tv_nsec -= 1'000'000'000L;
    }
    // The zero interval makes it fire once; arming again before expiry replaces the pending
    // deadline.
    timerfd_settime(timer, TFD_TIMER_ABSTIME, &at, nullptr);
}

} // namespace qb::e2e
