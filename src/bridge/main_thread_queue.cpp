// SPDX-License-Identifier: GPL-3.0-or-later
#include "main_thread_queue.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include <sys/eventfd.h>
#include <unistd.h>

namespace qb {

namespace {

// Room for a burst of a quarter of a second at the mouse's 125 Hz before the ring grows.
constexpr std::size_t initialEntries = 32;

} // namespace

MainThreadQueue::MainThreadQueue()
    : fd_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)), ring_(initialEntries) {}

// Closes the eventfd without running leftover entries: jobs still queued are destroyed with the
// ring.
MainThreadQueue::~MainThreadQueue() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

bool MainThreadQueue::postFrame(QBClient client, const detail::ContactFrame& frame) {
    if (fd_ < 0 || client == nullptr) {
        return false;
    }
    bool wake = false;
    {
        const std::lock_guard lock(mutex_);
        // The full case goes through push() so that the ring grows. Otherwise the slot past the
        // tail is claimed in place, which keeps its storage and builds no Entry.
        if (size_ == ring_.size()) {
            push(Entry{});
        } else {
            ++size_;
        }
        // The newest entry, whichever branch claimed it: with head_ 30, size_ now 3 and 32 slots,
        // (30 + 3 - 1) % 32 is slot 0.
        Entry& entry = ring_[(head_ + size_ - 1) % ring_.size()];
        entry.client = client;
        // Bounds the count before it sizes the copies: -1 becomes 0, and anything above
        // maxContactsPerFrame becomes that maximum.
        entry.frame.count = static_cast<std::int32_t>(std::min(
            static_cast<std::size_t>(std::max(frame.count, 0)), detail::maxContactsPerFrame));
        const auto n = static_cast<std::size_t>(entry.frame.count);
        std::copy_n(frame.ids.begin(), n, entry.frame.ids.begin());
        std::copy_n(frame.xs.begin(), n, entry.frame.xs.begin());
        std::copy_n(frame.ys.begin(), n, entry.frame.ys.begin());
        // Only the post that turns awake_ from false to true writes to the eventfd. The flag
        // changes under the mutex, together with the entry.
        wake = !std::exchange(awake_, true);
    }
    if (wake) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(fd_, &one, sizeof one);
    }
    return true;
}

bool MainThreadQueue::post(std::function<void()> job) {
    if (fd_ < 0 || !job) {
        return false;
    }
    bool wake = false;
    {
        const std::lock_guard lock(mutex_);
        Entry entry;
        entry.job = std::move(job);
        push(std::move(entry));
        wake = !std::exchange(awake_, true);
    }
    if (wake) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(fd_, &one, sizeof one);
    }
    return true;
}

void MainThreadQueue::push(Entry&& entry) {
    if (size_ == ring_.size()) {
        std::vector<Entry> grown(ring_.size() * 2);
        // Unrolls the ring oldest first, so order survives the wrap: with head_ 5 and 32 slots,
        // the entry at i = 27 comes from slot 0. head_ must then restart at 0.
        for (std::size_t i = 0; i < size_; ++i) {
            grown[i] = std::move(ring_[(head_ + i) % ring_.size()]);
        }
        ring_ = std::move(grown);
        head_ = 0;
    }
    ring_[(head_ + size_) % ring_.size()] = std::move(entry);
    ++size_;
}

void MainThreadQueue::drain() {
    std::uint64_t ignored = 0;
    // Resets the eventfd's counter so that the loop stops seeing it as readable. Being
    // non-blocking, the read returns at once even when nothing was written.
    [[maybe_unused]] const ssize_t n = ::read(fd_, &ignored, sizeof ignored);
    // One entry at a time, run without the lock: a client or a job may queue more, and the
    // reader must never wait for the main thread's work to push a frame.
    detail::ContactFrame frame;
    for (;;) {
        QBClient client = nullptr;
        std::function<void()> job;
        {
            const std::lock_guard lock(mutex_);
            if (size_ == 0) {
                // Cleared under the same lock that found the queue empty: a later post sees false
                // and writes a new wake-up, and an earlier one would have been found here.
                awake_ = false;
                return;
            }
            Entry& entry = ring_[head_];
            client = std::exchange(entry.client, nullptr);
            if (client != nullptr) {
                frame.count = entry.frame.count;
                const auto count = static_cast<std::size_t>(frame.count);
                std::copy_n(entry.frame.ids.begin(), count, frame.ids.begin());
                std::copy_n(entry.frame.xs.begin(), count, frame.xs.begin());
                std::copy_n(entry.frame.ys.begin(), count, frame.ys.begin());
            } else {
                job = std::move(entry.job);
                // A moved-from std::function has an unspecified state, and postFrame() reuses
                // slots without touching job, so it is emptied here.
                entry.job = nullptr;
            }
            head_ = (head_ + 1) % ring_.size();
            --size_;
        }
        if (client != nullptr) {
            client(frame.count, frame.ids.data(), frame.xs.data(), frame.ys.data());
        } else if (job) {
            job();
        }
    }
}

} // namespace qb
