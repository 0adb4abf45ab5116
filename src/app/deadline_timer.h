// SPDX-License-Identifier: GPL-3.0-or-later
// Delayed jobs on the main thread, each due at an absolute time on the monotonic clock. One
// timerfd (CLOCK_MONOTONIC, TFD_TIMER_ABSTIME) is armed for the earliest pending deadline and
// watched by the main loop; a timerfd's hrtimer carries no slack, so the 80 ms tap delay ends
// within the loop's own wake-up time of its deadline, not on Qt's millisecond grid.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QSocketNotifier;

namespace qb {

class DeadlineTimer {
public:
    DeadlineTimer();
    ~DeadlineTimer();
    DeadlineTimer(const DeadlineTimer&) = delete;
    DeadlineTimer& operator=(const DeadlineTimer&) = delete;

    // Runs `job` once on the main thread at `deadline` (seconds on CLOCK_MONOTONIC) or as soon
    // after as the loop gets to it. Jobs due at the same time run in the order they were added.
    void at(double deadline, std::function<void()> job);

private:
    struct Pending {
        std::int64_t deadlineNs;
        std::uint64_t order;
        std::function<void()> job;
    };
    void expired();
    void arm();

    int fd_ = -1;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::vector<Pending> queue_; // a min-heap on (deadline, order)
    std::uint64_t added_ = 0;
};

} // namespace qb
