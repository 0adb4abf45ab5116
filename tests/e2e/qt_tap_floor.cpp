// SPDX-License-Identifier: GPL-3.0-or-later
#include "qt_tap_floor.h"

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <thread>

#include <fcntl.h>
#include <libevdev/libevdev-uinput.h>
#include <libevdev/libevdev.h>
#include <linux/input.h>
#include <sys/eventfd.h>
#include <sys/timerfd.h>
#include <time.h>
#include <unistd.h>

#include <QApplication>
#include <QSocketNotifier>

namespace qb::e2e {

namespace {

input_event event(std::uint16_t type, std::uint16_t code, std::int32_t value) {
    input_event e{};
    e.type = type;
    e.code = code;
    e.value = value;
    return e;
}

// Blocking reads of the mouse; one eventfd write for each packet that lifts a finger.
void readLifts(int node, int lifts) {
    std::array<input_event, 64> events{};
    bool lifted = false;
    for (;;) {
        const ssize_t got = ::read(node, events.data(), sizeof events);
        if (got <= 0) {
            if (got < 0 && errno == EINTR) {
                continue;
            }
            return;
        }
        for (std::size_t i = 0; i < static_cast<std::size_t>(got) / sizeof(input_event); ++i) {
            const input_event& e = events[i];
            if (e.type == EV_ABS && e.code == ABS_MT_TRACKING_ID && e.value == -1) {
                lifted = true;
            } else if (e.type == EV_SYN && e.code == SYN_REPORT && lifted) {
                lifted = false;
                const std::uint64_t one = 1;
                [[maybe_unused]] const ssize_t n = ::write(lifts, &one, sizeof one);
            }
        }
    }
}

} // namespace

int qtTapFloor(int argc, char** argv, const char* node, const char* name) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const int fd = ::open(node, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        std::printf("failed open\n");
        return 1;
    }
    libevdev* device = libevdev_new();
    libevdev_set_name(device, name);
    libevdev_enable_event_code(device, EV_KEY, BTN_LEFT, nullptr);
    libevdev_enable_event_code(device, EV_REL, REL_X, nullptr);
    libevdev_enable_event_code(device, EV_REL, REL_Y, nullptr);
    libevdev_uinput* uinput = nullptr;
    if (libevdev_uinput_create_from_device(device, LIBEVDEV_UINPUT_OPEN_MANAGED, &uinput) != 0) {
        std::printf("failed uinput\n");
        return 1;
    }
    const int out = libevdev_uinput_get_fd(uinput);
    const int lifts = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    const int timer = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    const std::array<input_event, 4> click{event(EV_KEY, BTN_LEFT, 1), event(EV_SYN, SYN_REPORT, 0),
                                           event(EV_KEY, BTN_LEFT, 0),
                                           event(EV_SYN, SYN_REPORT, 0)};

    QSocketNotifier lifted(lifts, QSocketNotifier::Read);
    QObject::connect(&lifted, &QSocketNotifier::activated, &lifted, [lifts, timer] {
        std::uint64_t count = 0;
        [[maybe_unused]] const ssize_t n = ::read(lifts, &count, sizeof count);
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        itimerspec at{};
        at.it_value.tv_sec = now.tv_sec;
        at.it_value.tv_nsec = now.tv_nsec + 80'000'000L;
        if (at.it_value.tv_nsec >= 1'000'000'000L) {
            at.it_value.tv_sec += 1;
            at.it_value.tv_nsec -= 1'000'000'000L;
        }
        timerfd_settime(timer, TFD_TIMER_ABSTIME, &at, nullptr);
    });
    QSocketNotifier expired(timer, QSocketNotifier::Read);
    QObject::connect(&expired, &QSocketNotifier::activated, &expired, [timer, out, &click] {
        std::uint64_t count = 0;
        if (::read(timer, &count, sizeof count) > 0) {
            [[maybe_unused]] const ssize_t n = ::write(out, click.data(), sizeof click);
        }
    });
    std::thread reader(readLifts, fd, lifts);
    reader.detach(); // it ends with the process
    std::printf("ready %s\n", libevdev_uinput_get_devnode(uinput));
    std::fflush(stdout);
    return QApplication::exec();
}

} // namespace qb::e2e
