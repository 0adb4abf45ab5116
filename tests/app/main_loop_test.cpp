// SPDX-License-Identifier: GPL-3.0-or-later
// The main loop's delayed jobs on the timerfd, run by the real Qt event loop.
#include <QCoreApplication>
#include <QElapsedTimer>

#include <ctime>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "deadline_timer.h"

namespace qb {
namespace {

double monotonicNow() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// Runs the event loop until `done` holds or 5 s pass.
template <typename Done>
bool spinUntil(Done done) {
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

} // namespace
} // namespace qb
