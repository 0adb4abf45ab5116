// SPDX-License-Identifier: GPL-3.0-or-later
// What the grab adds to pointer motion: the time from writing a mouse report to uhid
// until its packet's SYN_REPORT on the clone, against the same report read straight from the
// mouse's own node without the tap. Kernel timestamps on CLOCK_MONOTONIC, p50 and p99 over
// 2,000 reports each. Prints figures; under TCG everything runs 15-20 times slower than on
// real hardware, so compare the two lines of one run, not runs on different machines.
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include <libevdev/libevdev.h>
#include <linux/input.h>

#include <QCoreApplication>
#include <QMetaObject>

#include "bridge.h"
#include "grab_events.h"
#include "sensor.h"
#include "vmtest/evdev_reader.h"
#include "vmtest/uhid_mouse.h"

namespace {

using namespace qb::vmtest;

constexpr int packets = 2000;

std::int64_t nowMicros() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1'000'000 + now.tv_nsec / 1000;
}

std::int64_t micros(const input_event& event) {
    return static_cast<std::int64_t>(event.input_event_sec) * 1'000'000 +
           static_cast<std::int64_t>(event.input_event_usec);
}

// Sends `packets` motion reports one at a time and measures each to its SYN_REPORT.
std::optional<std::vector<std::int64_t>> measure(MagicMouse& mouse, EvdevReader& reader) {
    libevdev_set_clock_id(reader.device(), CLOCK_MONOTONIC);
    reader.readFor(std::chrono::milliseconds(100));
    std::vector<std::int64_t> latencies;
    latencies.reserve(packets);
    for (int i = 0; i < packets; ++i) {
        const std::int64_t sent = nowMicros();
        mouse.sendMotion(i % 2 == 0 ? 1 : -1, 0);
        std::optional<std::int64_t> synced;
        while (auto event = reader.nextEvent(deadlineIn(kEventWait))) {
            if (event->type == EV_SYN && event->code == SYN_REPORT) {
                synced = micros(*event);
                break;
            }
        }
        if (!synced) {
            std::fprintf(stderr, "report %d never arrived on %s\n", i, reader.path().c_str());
            return std::nullopt;
        }
        latencies.push_back(*synced - sent);
    }
    return latencies;
}

std::int64_t percentile(std::vector<std::int64_t> values, double p) {
    std::sort(values.begin(), values.end());
    const auto index = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1));
    return values[index];
}

void print(const char* what, const std::vector<std::int64_t>& values) {
    std::printf("%-34s p50 %6lld us   p99 %6lld us   (%zu reports)\n", what,
                static_cast<long long>(percentile(values, 0.50)),
                static_cast<long long>(percentile(values, 0.99)), values.size());
}

void ignoreFrames(std::int32_t, const std::int32_t*, const float*, const float*) {}

} // namespace

int main(int argc, char** argv) {
    if (!insideVm()) {
        std::printf("SKIPPED: this benchmark runs inside the test VM only (ctest -L benchmark)\n");
        return 77;
    }
    QCoreApplication app(argc, argv);
    auto mouse = MagicMouse::create(Model::MagicMouse2Bluetooth);
    const std::string node = mouse->waitForEventNode(deadlineIn(kNodeWait));

    std::optional<std::vector<std::int64_t>> direct;
    {
        EvdevReader reader(node);
        mouse->waitForOpen(deadlineIn(kEventWait));
        direct = measure(*mouse, reader);
    }
    // As the program posts to its main thread: Qt's queued call on the application.
    qb::Sensor sensor([](std::function<void()> job) {
        return QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(job),
                                         Qt::QueuedConnection);
    });
    if (!sensor.start(&ignoreFrames) ||
        !sensor.grabEnable([](std::uint32_t, qb::GrabEvent&) { return true; }) ||
        sensor.cloneNode() == nullptr) {
        std::fprintf(stderr, "cannot switch the tap on: %s\n", sensor.status());
        return 1;
    }
    std::optional<std::vector<std::int64_t>> cloned;
    {
        EvdevReader reader(sensor.cloneNode());
        cloned = measure(*mouse, reader);
    }
    sensor.grabDisable();
    sensor.stop();
    if (!direct || !cloned) {
        return 1;
    }
    std::vector<std::int64_t> added;
    std::printf("Grab pass-through latency of pointer motion (report written to uhid -> "
                "SYN_REPORT read, CLOCK_MONOTONIC kernel timestamps):\n");
    print("mouse node, no tap", *direct);
    print("clone, tap on (reader thread)", *cloned);
    std::printf("%-34s p50 %6lld us   p99 %6lld us\n", "added by the tap",
                static_cast<long long>(percentile(*cloned, 0.50) - percentile(*direct, 0.50)),
                static_cast<long long>(percentile(*cloned, 0.99) - percentile(*direct, 0.99)));
    return 0;
}
