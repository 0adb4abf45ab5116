// SPDX-License-Identifier: GPL-3.0-or-later
#include "qt_tap_floor.h"

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <thread>

#include <fcntl.h>
#include <libevdev/libevdev-uinput.h>
#include <linux/input.h>
#include <sys/eventfd.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <QApplication>
#include <QSocketNotifier>

#include "tap_floor_parts.h"

namespace qb::e2e {

namespace {

// Blocking reads of the mouse; one eventfd write for each packet that lifts a finger.
void readLifts(int node, int lifts) {
    std::array<input_event, 64> events{};
    LiftSpotter spotter;
    for (;;) {
        const ssize_t got = ::read(node, events.data(), sizeof events);
        if (got <= 0) {
            // A signal that interrupts the read does not end the stream, so the read is tried
            // again. Any other error, or a read of nothing, ends the loop.
            if (got < 0 && errno == EINTR) {
                continue;
            }
            return;
        }
        // The kernel hands over whole input_event records, so the division leaves no remainder.
        for (std::size_t i = 0; i < static_cast<std::size_t>(got) / sizeof(input_event); ++i) {
            if (spotter.endsLift(events[i])) {
                const std::uint64_t one = 1;
                // Each write adds one to the eventfd's counter, so lifts the main thread has not
                // yet taken in add up there.
                [[maybe_unused]] const ssize_t n = ::write(lifts, &one, sizeof one);
            }
        }
    }
}

} // namespace

int qtTapFloor(int argc, char** argv, const char* node, const char* name) {
    // Must be set before the QApplication is built, since Qt chooses its platform plugin in that
    // constructor.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const int fd = ::open(node, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        std::printf("failed open\n");
        return 1;
    }
    libevdev_uinput* uinput = createClickMouse(name);
    if (uinput == nullptr) {
        return 1;
    }
    const int out = libevdev_uinput_get_fd(uinput);
    const int lifts = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    const int timer = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);

    QSocketNotifier lifted(lifts, QSocketNotifier::Read);
    QObject::connect(&lifted, &QSocketNotifier::activated, &lifted, [lifts, timer] {
        std::uint64_t count = 0;
        // The read sets the counter back to zero. Without it the descriptor would stay readable
        // and the notifier would fire on every turn of the event loop.
        [[maybe_unused]] const ssize_t n = ::read(lifts, &count, sizeof count);
        armTapDelay(timer);
    });
    QSocketNotifier expired(timer, QSocketNotifier::Read);
    QObject::connect(&expired, &QSocketNotifier::activated, &expired, [timer, out] {
        std::uint64_t count = 0;
        // The timer is non-blocking, so a wake-up with no expiry behind it makes the read fail,
        // and no click is written.
        if (::read(timer, &count, sizeof count) > 0) {
            const auto& click = leftClick();
            [[maybe_unused]] const ssize_t n = ::write(out, click.data(), sizeof click);
        }
    });
    std::thread reader(readLifts, fd, lifts);
    reader.detach(); // it ends with the process
    std::printf("ready %s\n", libevdev_uinput_get_devnode(uinput));
    // Stdout is fully buffered on a pipe, so without the flush a waiting parent would not see the
    // ready line.
    std::fflush(stdout);
    return QApplication::exec();
}

} // namespace qb::e2e
