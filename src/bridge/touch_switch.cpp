// SPDX-License-Identifier: GPL-3.0-or-later
#include "touch_switch.h"

#include <cerrno>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <linux/hidraw.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "hid_mice.h"

namespace qb::detail {

int sendFeatureReport(int hidrawFd, std::span<const std::uint8_t> report) noexcept {
    if (report.empty()) {
        return EINVAL;
    }
    // The ioctl may write the buffer back; the report itself stays the caller's.
    std::vector<std::uint8_t> buffer(report.begin(), report.end());
    for (;;) {
        const int sent =
            ::ioctl(hidrawFd, HIDIOCSFEATURE(static_cast<unsigned>(buffer.size())), buffer.data());
        if (sent >= 0) {
            return 0;
        }
        if (errno != EINTR) {
            return errno;
        }
    }
}

int switchTouchReportsOn(int hidrawFd, const MagicMouseKind& kind) noexcept {
    if (kind.switchOn.empty()) {
        return 0;
    }
    int error = sendFeatureReport(hidrawFd, kind.switchOn);
    if (error == EIO && kind.retriesSwitchOn) {
        std::this_thread::sleep_for(std::chrono::milliseconds(switchOnRetryMs));
        error = sendFeatureReport(hidrawFd, kind.switchOn);
    }
    return error;
}

int switchTouchReportsOn(const std::string& eventNode) noexcept {
    try {
        const auto mouse = hidMouseOfEventNode(eventNode);
        if (!mouse || mouse->hidrawNode.empty()) {
            return ENODEV;
        }
        const int fd = ::open(mouse->hidrawNode.c_str(), O_RDWR | O_CLOEXEC);
        if (fd < 0) {
            return errno;
        }
        const int error = switchTouchReportsOn(fd, mouse->kind);
        ::close(fd);
        return error;
    } catch (...) { // out of memory while reading sysfs
        return ENOMEM;
    }
}

// Between the switcher and its threads: `post` is emptied under the mutex when the switcher
// goes, so no thread posts through it afterwards.
struct TouchSwitcher::Shared {
    std::mutex mutex;
    MainThreadPost post;
    bool busy = false;
};

TouchSwitcher::TouchSwitcher(MainThreadPost post) : shared_(std::make_shared<Shared>()) {
    shared_->post = std::move(post);
}

TouchSwitcher::~TouchSwitcher() {
    std::lock_guard lock(shared_->mutex);
    shared_->post = nullptr;
}

bool TouchSwitcher::request(std::string eventNode, std::function<void(int error)> done) {
    {
        std::lock_guard lock(shared_->mutex);
        if (shared_->busy || !shared_->post) {
            return false;
        }
        shared_->busy = true;
    }
    try {
        // Detached: a mouse that never answers holds up nobody but this thread, and the
        // kernel's time-out ends it.
        std::thread([shared = shared_, node = std::move(eventNode), done = std::move(done)] {
            const int error = switchTouchReportsOn(node);
            std::lock_guard lock(shared->mutex);
            shared->busy = false;
            if (shared->post) {
                shared->post([done, error] { done(error); });
            }
        }).detach();
    } catch (const std::system_error&) {
        std::lock_guard lock(shared_->mutex);
        shared_->busy = false;
        return false;
    }
    return true;
}

} // namespace qb::detail
