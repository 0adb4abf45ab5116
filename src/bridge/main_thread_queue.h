// SPDX-License-Identifier: GPL-3.0-or-later
// The reader's hand-off to the main thread: one first-in first-out queue of contact frames
// and jobs, so frames and the grab's packets keep the device's order. Frames are copied into
// preallocated entries (no allocation per frame); the main thread is woken through an eventfd
// only when the queue was idle, so a frame costs at most one wake-up and a burst costs one.
// No Qt here: the platform watches fd() on its loop and calls drain() when it is readable.
#pragma once

#include <cstddef>
#include <functional>
#include <mutex>
#include <vector>

#include "bridge.h"
#include "frame_filter.h"

namespace qb {

class MainThreadQueue {
public:
    MainThreadQueue();
    ~MainThreadQueue();
    MainThreadQueue(const MainThreadQueue&) = delete;
    MainThreadQueue& operator=(const MainThreadQueue&) = delete;

    // From any thread: a frame for `client`, or a job; both run on the main thread in the
    // order they were queued. False when the queue has no eventfd (nothing would run them).
    bool postFrame(QBClient client, const detail::ContactFrame& frame);
    bool post(std::function<void()> job);

    // The eventfd the main loop watches; -1 when it could not be made.
    [[nodiscard]] int fd() const noexcept { return fd_; }
    // On the main thread: runs everything queued, including what is queued meanwhile.
    void drain();

private:
    struct Entry {
        QBClient client = nullptr; // a frame when set, else `job`
        detail::ContactFrame frame;
        std::function<void()> job;
    };
    // Under mutex_. The ring grows (doubling) only when the main thread falls behind.
    void push(Entry&& entry);

    int fd_ = -1;
    std::mutex mutex_;
    std::vector<Entry> ring_;
    std::size_t head_ = 0;
    std::size_t size_ = 0;
    bool awake_ = false; // a wake-up is pending or drain() runs: no further one is needed
};

} // namespace qb
