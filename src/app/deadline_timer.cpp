// SPDX-License-Identifier: GPL-3.0-or-later
#include "deadline_timer.h"

#include <algorithm>
#include <cmath>
#include <ctime>

#include <sys/timerfd.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>

namespace qb {

namespace {

std::int64_t monotonicNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

// The heap's order: the earliest deadline on top, the first added among equals.
bool later(const auto& a, const auto& b) {
    return a.deadlineNs != b.deadlineNs ? a.deadlineNs > b.deadlineNs : a.order > b.order;
}

} // namespace

DeadlineTimer::DeadlineTimer() {
    fd_ = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    if (fd_ >= 0) {
        notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
        QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(),
                         [this] { expired(); });
        // Watched only while a job waits: every watched descriptor costs each loop iteration.
        notifier_->setEnabled(false);
    }
}

DeadlineTimer::~DeadlineTimer() {
    notifier_.reset();
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

void DeadlineTimer::at(double deadline, std::function<void()> job) {
    const auto deadlineNs = static_cast<std::int64_t>(std::llround(deadline * 1e9));
    if (fd_ < 0) {
        // No timerfd (a kernel without it): Qt's precise timer, to the millisecond.
        const std::int64_t delayNs = std::max<std::int64_t>(0, deadlineNs - monotonicNs());
        const auto ms = static_cast<int>((delayNs + 999'999) / 1'000'000);
        QTimer::singleShot(ms, Qt::PreciseTimer, QCoreApplication::instance(), std::move(job));
        return;
    }
    const bool earliest = queue_.empty() || deadlineNs < queue_.front().deadlineNs;
    queue_.push_back(Pending{deadlineNs, added_++, std::move(job)});
    std::push_heap(queue_.begin(), queue_.end(), later<Pending, Pending>);
    if (earliest) {
        arm();
    }
}

void DeadlineTimer::expired() {
    std::uint64_t expirations = 0;
    [[maybe_unused]] const ssize_t n = ::read(fd_, &expirations, sizeof expirations);
    // A job may add jobs (and re-arm); each is taken off the queue before it runs.
    const std::int64_t now = monotonicNs();
    while (!queue_.empty() && queue_.front().deadlineNs <= now) {
        std::pop_heap(queue_.begin(), queue_.end(), later<Pending, Pending>);
        std::function<void()> job = std::move(queue_.back().job);
        queue_.pop_back();
        job();
    }
    arm();
}

void DeadlineTimer::arm() {
    notifier_->setEnabled(!queue_.empty());
    itimerspec deadline{};
    if (!queue_.empty()) {
        // An absolute time already past fires at once; 0 would disarm, so it is at least 1 ns.
        const std::int64_t ns = std::max<std::int64_t>(1, queue_.front().deadlineNs);
        deadline.it_value.tv_sec = static_cast<time_t>(ns / 1'000'000'000);
        deadline.it_value.tv_nsec = static_cast<long>(ns % 1'000'000'000);
    }
    timerfd_settime(fd_, TFD_TIMER_ABSTIME, &deadline, nullptr);
}

} // namespace qb
