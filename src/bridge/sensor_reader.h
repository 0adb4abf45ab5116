// SPDX-License-Identifier: GPL-3.0-or-later
// The reader thread of the opened Magic Mouse: one contact frame per SYN_REPORT that changed
// the multitouch state, posted to the client on the main thread, and, while the grab is on,
// every packet of the mouse re-emitted on the clone.
#pragma once

#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <thread>

#include "bridge.h"
#include "clone_device.h"
#include "grab_channel.h"
#include "main_thread.h"

struct libevdev;

namespace qb {
class MainThreadQueue;
}

namespace qb::detail {

class SensorReader {
public:
    // Opens the node. Nothing on failure, with `error` the errno.
    static std::unique_ptr<SensorReader> open(const std::string& devnode, std::uint64_t devnum,
                                              int& error);
    // Starts the thread: frames go to `client` and packets to the grab's handler, both
    // through `post`; `clone` (may be null) is where the grab's packets go. With `frames`,
    // frames go into it instead, and `post` must queue its jobs there too, so the two keep
    // the device's order.
    void start(QBClient client, MainThreadPost post, std::shared_ptr<CloneDevice> clone,
               MainThreadQueue* frames = nullptr);
    // Stops and joins the thread, ungrabs and closes the node.
    ~SensorReader();
    SensorReader(const SensorReader&) = delete;
    SensorReader& operator=(const SensorReader&) = delete;

    [[nodiscard]] const std::shared_ptr<GrabChannel>& channel() const noexcept { return channel_; }
    [[nodiscard]] const CloneLayout& cloneLayout() const noexcept { return cloneLayout_; }
    [[nodiscard]] const std::string& devnode() const noexcept { return devnode_; }
    // Wakes the thread to look at the grab's state again (from the thread that started it).
    void wake() noexcept;

private:
    SensorReader() = default;
    void run();

    std::string devnode_;
    std::uint64_t devnum_ = 0;
    QBClient client_ = nullptr;
    MainThreadPost post_;
    MainThreadQueue* frames_ = nullptr;
    int fd_ = -1;
    clockid_t clock_ = CLOCK_MONOTONIC;
    libevdev* dev_ = nullptr;
    CloneLayout cloneLayout_;
    std::shared_ptr<GrabChannel> channel_;
    std::thread thread_;
};

} // namespace qb::detail
