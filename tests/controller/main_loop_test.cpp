// SPDX-License-Identifier: GPL-3.0-or-later
// The main loop's two ways in from the platform: delayed jobs on the timerfd and the reader's
// queue of frames and jobs, each run by the real Qt event loop.
#include <atomic>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include "deadline_timer.h"
#include "main_thread_queue.h"

namespace qb {
namespace {

double monotonicNow() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// Runs the event loop until `done` holds or 5 s pass.
template <typename Done> bool spinUntil(Done done) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < 5000) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    }
    return done();
}

TEST(DeadlineTimer, RunsEachJobOnceAtItsDeadlineInDeadlineOrder) {
    DeadlineTimer timer;
    struct Ran {
        std::string name;
        double at;
    };
    std::vector<Ran> ran;
    const double start = monotonicNow();
    // Added out of order, two due at the same time, one already due, one added by a job.
    const auto add = [&](const std::string& name, double delay) {
        timer.at(start + delay, [&ran, name] { ran.push_back({name, monotonicNow()}); });
    };
    add("c", 0.060);
    add("a", 0.020);
    add("b1", 0.040);
    add("b2", 0.040);
    add("now", -1.0);
    timer.at(start + 0.030, [&] {
        ran.push_back({"adds", monotonicNow()});
        add("added", 0.050);
    });
    ASSERT_TRUE(spinUntil([&] { return ran.size() == 7; }));
    const std::vector<std::string> expected = {"now", "a", "adds", "b1", "b2", "added", "c"};
    const std::vector<double> due = {-1.0, 0.020, 0.030, 0.040, 0.040, 0.050, 0.060};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(ran[i].name, expected[i]);
        EXPECT_GE(ran[i].at, start + due[i]) << expected[i] << " ran early";
    }
    // Nothing runs twice.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
    EXPECT_EQ(ran.size(), 7U);
}

void recordFrame(std::int32_t count, const std::int32_t* ids, const float*, const float*);
std::vector<std::int32_t>* seen = nullptr;

void recordFrame(std::int32_t count, const std::int32_t* ids, const float* /*xs*/,
                 const float* /*ys*/) {
    seen->push_back(count > 0 ? ids[0] : -1);
}

TEST(MainThreadQueue, FramesAndJobsFromAnotherThreadRunInOrderWithOneWakeUpABurst) {
    MainThreadQueue queue;
    ASSERT_GE(queue.fd(), 0);
    std::vector<std::int32_t> order;
    seen = &order;
    // More than the ring's first size, so it grows while entries wait.
    constexpr std::int32_t entries = 300;
    std::thread reader([&queue] {
        for (std::int32_t i = 0; i < entries; ++i) {
            if (i % 7 == 3) {
                queue.post([i] { seen->push_back(1000 + i); });
            } else {
                detail::ContactFrame frame;
                frame.count = 1;
                frame.ids[0] = i;
                queue.postFrame(&recordFrame, frame);
            }
        }
    });
    reader.join();
    // One wake-up for the whole burst: the eventfd counts the writes.
    std::uint64_t wakes = 0;
    ASSERT_EQ(::read(queue.fd(), &wakes, sizeof wakes), static_cast<ssize_t>(sizeof wakes));
    EXPECT_EQ(wakes, 1U);
    queue.drain();
    ASSERT_EQ(order.size(), static_cast<std::size_t>(entries));
    for (std::int32_t i = 0; i < entries; ++i) {
        EXPECT_EQ(order[static_cast<std::size_t>(i)], i % 7 == 3 ? 1000 + i : i);
    }
    // Drained and idle: the next entry wakes the main thread again.
    detail::ContactFrame lift;
    queue.postFrame(&recordFrame, lift);
    wakes = 0;
    ASSERT_EQ(::read(queue.fd(), &wakes, sizeof wakes), static_cast<ssize_t>(sizeof wakes));
    EXPECT_EQ(wakes, 1U);
    queue.drain();
    EXPECT_EQ(order.back(), -1);
    seen = nullptr;
}

} // namespace
} // namespace qb
