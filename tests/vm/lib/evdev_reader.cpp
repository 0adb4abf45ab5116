// SPDX-License-Identifier: GPL-3.0-or-later
#include "vmtest/evdev_reader.h"

#include <cerrno>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <libevdev/libevdev.h>
#include <poll.h>
#include <unistd.h>

namespace qb::vmtest {

// Reads input events from one evdev node through libevdev, on a non-blocking descriptor that the
// reader owns together with the libevdev handle. nextEvent is the core: it takes events from
// libevdev, polls the descriptor when none is left and gives up at the deadline; nextFrame and
// readFor are loops over it. The syncing_ flag carries a resync from one call to the next.
// Failures to open or read are thrown as std::system_error, while grab and ungrab hand back
// libevdev's own code.
void EvdevReader::Free::operator()(libevdev* dev) const noexcept {
    libevdev_free(dev);
}

EvdevReader::EvdevReader(std::string path) : path_(std::move(path)) {
    fd_ = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) throw std::system_error(errno, std::generic_category(), "open " + path_);
    libevdev* dev = nullptr;
    const int rc = libevdev_new_from_fd(fd_, &dev);
    // The destructor does not run when a constructor throws, so the descriptor is closed here.
    // libevdev returns a negative errno, hence -rc.
    if (rc < 0) {
        ::close(fd_);
        fd_ = -1;
        throw std::system_error(-rc, std::generic_category(), "libevdev on " + path_);
    }
    dev_.reset(dev);
}

EvdevReader::~EvdevReader() {
    dev_.reset();
    if (fd_ >= 0) ::close(fd_);
}

// The source is left with fd -1, so its destructor closes nothing.
EvdevReader::EvdevReader(EvdevReader&& other) noexcept
    : path_(std::move(other.path_)), fd_(std::exchange(other.fd_, -1)), dev_(std::move(other.dev_)),
      syncing_(other.syncing_) {}

EvdevReader& EvdevReader::operator=(EvdevReader&& other) noexcept {
    if (this != &other) {
        dev_.reset();
        if (fd_ >= 0) ::close(fd_);
        path_ = std::move(other.path_);
        fd_ = std::exchange(other.fd_, -1);
        dev_ = std::move(other.dev_);
        syncing_ = other.syncing_;
    }
    return *this;
}

std::optional<input_event> EvdevReader::nextEvent(Deadline deadline) {
    for (;;) {
        input_event ev{};
        const unsigned flags = syncing_ ? LIBEVDEV_READ_FLAG_SYNC : LIBEVDEV_READ_FLAG_NORMAL;
        const int rc = libevdev_next_event(dev_.get(), flags, &ev);
        if (rc == LIBEVDEV_READ_STATUS_SUCCESS) return ev;
        if (rc == LIBEVDEV_READ_STATUS_SYNC) { // SYN_DROPPED: replay the synced state first
            syncing_ = true;
            return ev;
        }
        if (rc == -EAGAIN) {
            if (syncing_) { // the sync is over; back to live events
                syncing_ = false;
                continue;
            }
            const auto left = deadline - Clock::now();
            // The deadline counts only once nothing is queued, so events already waiting are
            // returned even after it has passed.
            if (left <= Clock::duration::zero()) return std::nullopt;
            // Rounded up: with 0.4 ms left poll waits 1 ms, where a timeout of 0 would make this
            // loop spin until the deadline.
            const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
            pollfd pfd{fd_, POLLIN, 0};
            const int n = ::poll(&pfd, 1, static_cast<int>(ms));
            if (n < 0 && errno != EINTR)
                throw std::system_error(errno, std::generic_category(), "poll " + path_);
            // POLLERR/POLLHUP after an unplug: the next read returns the error itself.
            continue;
        }
        throw std::system_error(-rc, std::generic_category(), "read " + path_);
    }
}

// The closing SYN_REPORT is not part of the frame, so a lone one gives an empty frame. Events
// gathered without a SYN_REPORT before the deadline are discarded.
std::optional<Frame> EvdevReader::nextFrame(Deadline deadline) {
    Frame frame;
    while (auto ev = nextEvent(deadline)) {
        if (ev->type == EV_SYN && ev->code == SYN_REPORT) return frame;
        frame.push_back(*ev);
    }
    return std::nullopt;
}

std::vector<input_event> EvdevReader::readFor(Clock::duration window) {
    const Deadline end = Clock::now() + window;
    std::vector<input_event> events;
    while (auto ev = nextEvent(end))
        events.push_back(*ev);
    return events;
}

int EvdevReader::grab() {
    return libevdev_grab(dev_.get(), LIBEVDEV_GRAB);
}
int EvdevReader::ungrab() {
    return libevdev_grab(dev_.get(), LIBEVDEV_UNGRAB);
}

std::string codeName(unsigned type, unsigned code) {
    const char* name = libevdev_event_code_get_name(type, code);
    // Codes without a name fall back to type and number: code 5 of an unnamed type becomes
    // "EV_?:5".
    if (name != nullptr) return name;
    const char* typeName = libevdev_event_type_get_name(type);
    return std::string(typeName != nullptr ? typeName : "EV_?") + ":" + std::to_string(code);
}

std::string describe(const input_event& event) {
    return codeName(event.type, event.code) + " " + std::to_string(event.value);
}

std::vector<std::string> describe(const Frame& frame) {
    std::vector<std::string> out;
    out.reserve(frame.size());
    for (const auto& ev : frame)
        out.push_back(describe(ev));
    return out;
}

} // namespace qb::vmtest
