// SPDX-License-Identifier: GPL-3.0-or-later
#include "hidraw_source.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <ctime>

#include <fcntl.h>
#include <libevdev/libevdev.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "touch_switch.h"

namespace qb::detail {

namespace {

// The largest Magic Mouse report is 14 + 15 * 8 bytes; hidraw cuts a report to the buffer.
constexpr std::size_t reportBuffer = 1024;

void closeFd(int& fd) noexcept {
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
}

timeval monotonicNow() noexcept {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return timeval{now.tv_sec, static_cast<suseconds_t>(now.tv_nsec / 1000)};
}

std::uint16_t genericVersion(int fd) noexcept {
    input_id id{};
    return ::ioctl(fd, EVIOCGID, &id) == 0 ? id.version : 0;
}

} // namespace

std::unique_ptr<HidrawSource> HidrawSource::open(const HidMouse& mouse, int& error,
                                                 const DriverParameters& parameters) {
    error = 0;
    std::unique_ptr<HidrawSource> source(new HidrawSource());
    source->mouse_ = mouse;
    // Read and write: the switch-on is a SET_REPORT through this node. Close-on-exec, so that
    // no program the process starts keeps the mouse.
    source->hidrawFd_ = ::open(mouse.hidrawNode.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (source->hidrawFd_ < 0) {
        error = errno;
        return nullptr;
    }
    // The generic driver's node, read only to be held: a grab lasts as long as this open file,
    // so no way of ending the process leaves the grab behind.
    source->genericFd_ = ::open(mouse.eventNode.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (source->genericFd_ < 0) {
        error = errno;
        return nullptr;
    }
    source->wakeFd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (source->wakeFd_ < 0) {
        error = errno;
        return nullptr;
    }
    RawMouseIdentity identity{mouse.name, mouse.kind.bus, mouse.kind.vendor, mouse.kind.product,
                              genericVersion(source->genericFd_)};
    source->device_ = makeRawMouseDevice(identity, parameters);
    if (!source->device_) {
        error = ENOMEM;
        return nullptr;
    }
    source->translator_ =
        std::make_unique<MagicMouseTranslator>(mouse.kind.touchReport, parameters);
    return source;
}

int HidrawSource::switchOn() noexcept {
    return switchTouchReportsOn(hidrawFd_, mouse_.kind);
}

HidrawSource::~HidrawSource() {
    release();
    closeFd(genericFd_);
    closeFd(hidrawFd_);
    closeFd(wakeFd_);
}

int HidrawSource::hold() noexcept {
    if (holding_) {
        return 0;
    }
    if (::ioctl(genericFd_, EVIOCGRAB, 1) != 0) {
        return errno;
    }
    holding_ = true;
    drainGeneric();
    return 0;
}

void HidrawSource::release() noexcept {
    if (holding_ && genericFd_ >= 0) {
        ::ioctl(genericFd_, EVIOCGRAB, 0);
    }
    holding_ = false;
}

void HidrawSource::drainGeneric() noexcept {
    std::array<input_event, 64> events{};
    while (::read(genericFd_, events.data(), sizeof events) > 0) {
    }
}

void HidrawSource::wake() noexcept {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(wakeFd_, &one, sizeof one);
}

HidrawSource::Read HidrawSource::read(std::vector<input_event>& out, int timeoutMs) {
    std::array<pollfd, 3> fds{
        {{hidrawFd_, POLLIN, 0}, {genericFd_, POLLIN, 0}, {wakeFd_, POLLIN, 0}}};
    for (;;) {
        const int ready = ::poll(fds.data(), fds.size(), timeoutMs);
        if (ready < 0) {
            if (errno == EINTR) {
                continue;
            }
            return Read::failed;
        }
        if (ready == 0) {
            return Read::timeout;
        }
        break;
    }
    if ((fds[2].revents & POLLIN) != 0) {
        std::uint64_t count = 0;
        [[maybe_unused]] const ssize_t got = ::read(wakeFd_, &count, sizeof count);
        return Read::woken;
    }
    if (fds[1].revents != 0) {
        // Held, the generic node's events come here alone; they are the driver's own version
        // of what the translation makes, and go nowhere.
        drainGeneric();
    }
    if ((fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
        return Read::gone;
    }
    if ((fds[0].revents & POLLIN) == 0) {
        return Read::events;
    }
    std::array<std::uint8_t, reportBuffer> report{};
    for (;;) {
        const ssize_t got = ::read(hidrawFd_, report.data(), report.size());
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            if (errno == EAGAIN) {
                return Read::events;
            }
            return errno == EIO || errno == ENODEV ? Read::gone : Read::failed;
        }
        if (got == 0) {
            return Read::events;
        }
        translator_->translate(
            std::span<const std::uint8_t>(report.data(), static_cast<std::size_t>(got)),
            monotonicNow(), out);
    }
}

} // namespace qb::detail
