// SPDX-License-Identifier: GPL-3.0-or-later
// What the sensor's reader thread costs the kernel per packet of the mouse: its read and write
// system calls (the thread's /proc io counters) and its wake-ups (voluntary context switches)
// over a 125 Hz stream of two-finger touch reports with the grab off, then of motion reports
// with the grab on (each packet written to the clone). The main thread's post only counts.
// Prints figures; the counts do not depend on the emulated CPU's speed.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>

#include <QCoreApplication>

#include "bridge.h"
#include "grab_events.h"
#include "sensor.h"
#include "vmtest/uhid_mouse.h"

namespace {

using namespace qb::vmtest;
using namespace std::chrono_literals;

constexpr int packets = 1000;
constexpr auto period = 8ms;

std::set<std::string> tasks() {
    std::set<std::string> ids;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
        ids.insert(entry.path().filename().string());
    }
    return ids;
}

// A field of /proc/self/task/<tid>/<file> ("syscr: 12", "voluntary_ctxt_switches:\t3").
long long field(const std::string& tid, const char* file, const std::string& name) {
    std::ifstream in("/proc/self/task/" + tid + "/" + file);
    std::string line;
    while (std::getline(in, line)) {
        if (line.starts_with(name + ":")) {
            return std::stoll(line.substr(name.size() + 1));
        }
    }
    return -1;
}

struct Counts {
    long long reads = 0;
    long long writes = 0;
    long long wakeups = 0;
};

Counts countsOf(const std::string& tid) {
    return {field(tid, "io", "syscr"), field(tid, "io", "syscw"),
            field(tid, "status", "voluntary_ctxt_switches")};
}

template <typename Send> void stream(const char* what, const std::string& reader, Send send) {
    std::this_thread::sleep_for(200ms);
    const Counts before = countsOf(reader);
    auto next = std::chrono::steady_clock::now();
    for (int i = 0; i < packets; ++i) {
        send(i);
        next += period;
        std::this_thread::sleep_until(next);
    }
    std::this_thread::sleep_for(200ms);
    const Counts after = countsOf(reader);
    const auto per = [](long long a, long long b) {
        return static_cast<double>(b - a) / static_cast<double>(packets);
    };
    std::printf("%-28s reads %.2f  writes %.2f  wake-ups %.2f  a packet (%d packets)\n", what,
                per(before.reads, after.reads), per(before.writes, after.writes),
                per(before.wakeups, after.wakeups), packets);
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
    mouse->waitForEventNode(deadlineIn(kNodeWait));
    std::atomic<int> posts{0};
    qb::Sensor sensor([&posts](const std::function<void()>&) {
        ++posts;
        return true;
    });
    const std::set<std::string> before = tasks();
    if (!sensor.start(&ignoreFrames)) {
        std::fprintf(stderr, "cannot start the sensor: %s\n", sensor.status());
        return 1;
    }
    std::string reader;
    for (const std::string& tid : tasks()) {
        if (!before.contains(tid)) {
            reader = tid;
        }
    }
    if (reader.empty()) {
        std::fprintf(stderr, "no reader thread\n");
        return 1;
    }
    std::printf("The sensor's reader thread, per packet of a 125 Hz stream:\n");
    // Two resting fingers that tremble: every report changes a position.
    stream("touch stream, grab off", reader, [&](int i) {
        const std::uint8_t state = i == 0 ? touch_state::kStart : touch_state::kDrag;
        mouse->sendTouches({{.id = 1, .x = 100 + 16 * (i % 2), .y = 200, .state = state},
                            {.id = 2, .x = 400, .y = 200 + 16 * (i % 2), .state = state}});
    });
    if (!sensor.grabEnable([](std::uint32_t, qb::GrabEvent&) { return true; }) ||
        sensor.cloneNode() == nullptr) {
        std::fprintf(stderr, "cannot switch the grab on: %s\n", sensor.status());
        return 1;
    }
    stream("motion, grab on (clone)", reader,
           [&](int i) { mouse->sendMotion(i % 2 == 0 ? 1 : -1, 0); });
    sensor.grabDisable();
    sensor.stop();
    std::printf("posts to the main thread: %d\n", posts.load());
    return 0;
}
