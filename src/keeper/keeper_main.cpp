// SPDX-License-Identifier: GPL-3.0-or-later
// quillbrook-keeper HIDRAW_NODE EVENT_NODE: keeps a switched-on Magic Mouse a working mouse
// while the program does not drive it (see src/bridge/mouse_keeper.h for why and when, and the
// messages). Started by the program with its end of a socket on fd 3. Every node it needs is
// opened at once, while the session may open them, so that it can still take the mouse after
// the session has lost its access (a user switch). It ends when the mouse goes away: the next
// connection of the mouse starts with its touch reports off, and the generic driver drives it.
#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <libevdev/libevdev-uinput.h>
#include <libevdev/libevdev.h>
#include <linux/input.h>
#include <linux/uinput.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "hid_mice.h"
#include "mouse_keeper.h"
#include "raw_mouse_device.h"
#include "touch_report_translation.h"

namespace {

using namespace qb::detail;

constexpr std::size_t reportBuffer = 1024;

timeval monotonicNow() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return timeval{now.tv_sec, static_cast<suseconds_t>(now.tv_nsec / 1000)};
}

class Keeper {
public:
    Keeper(const HidMouse& mouse, int hidraw, int generic, int uinput, int listener, int parent)
        : mouse_(mouse), hidraw_(hidraw), generic_(generic), uinput_(uinput), listener_(listener),
          parent_(parent), parameters_(readDriverParameters()) {}

    int run() {
        if (parent_ < 0) {
            takeOver(); // nobody to stand by for
        }
        for (;;) {
            std::array<pollfd, 4> fds{{{hidraw_, POLLIN, 0},
                                       {listener_, POLLIN, 0},
                                       {parent_, POLLIN, 0},
                                       {generic_, POLLIN, 0}}};
            if (::poll(fds.data(), fds.size(), -1) < 0) {
                if (errno == EINTR) {
                    continue;
                }
                return 1;
            }
            if ((fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0 || !readReports()) {
                standDown(); // the mouse went away: nothing left to keep
                return 0;
            }
            if (fds[3].revents != 0) {
                drainGeneric();
            }
            if (fds[2].revents != 0) {
                serveParent();
            }
            if ((fds[1].revents & POLLIN) != 0) {
                acceptParent();
            }
        }
    }

private:
    // Reads every report waiting. Standing by they are dropped (no stale motion is replayed
    // when the keeper takes over); driving, their buttons, motion and wheel go to the device.
    bool readReports() {
        std::array<std::uint8_t, reportBuffer> report{};
        for (;;) {
            const ssize_t got = ::read(hidraw_, report.data(), report.size());
            if (got < 0) {
                return errno == EAGAIN || errno == EINTR;
            }
            if (got == 0) {
                return true;
            }
            if (!translator_ || device_ == nullptr) {
                continue;
            }
            events_.clear();
            translator_->translate(
                std::span<const std::uint8_t>(report.data(), static_cast<std::size_t>(got)),
                monotonicNow(), events_);
            write(events_);
        }
    }

    void write(const std::vector<input_event>& events) {
        std::vector<input_event> packet;
        for (const input_event& event : events) {
            if (event.type == EV_KEY || event.type == EV_REL || event.type == EV_SYN) {
                packet.push_back(event);
            }
        }
        if (packet.size() > 1) {
            [[maybe_unused]] const ssize_t written =
                ::write(uinput_, packet.data(), packet.size() * sizeof(input_event));
        }
    }

    void drainGeneric() {
        std::array<input_event, 64> events{};
        while (::read(generic_, events.data(), sizeof events) > 0) {
        }
    }

    void takeOver() {
        if (device_ != nullptr) {
            return;
        }
        // A fresh translation: whatever the mouse holds shows in its next report.
        translator_ = std::make_unique<MagicMouseTranslator>(mouse_.kind.touchReport, parameters_);
        std::array<std::uint8_t, reportBuffer> stale{};
        while (::read(hidraw_, stale.data(), stale.size()) > 0) {
        }
        const RawMouseIdentity identity{mouse_.name, mouse_.kind.bus, mouse_.kind.vendor,
                                        mouse_.kind.product, 0};
        description_ = makeRawMouseDevice(identity, parameters_);
        if (!description_ || ::ioctl(uinput_, UI_SET_PHYS, keeperPhys) != 0) {
            return;
        }
        // Buttons and motion only, as the clone has them: no touch axes for the desktop.
        for (unsigned code = 0; code < ABS_CNT; ++code) {
            libevdev_disable_event_code(description_.get(), EV_ABS, code);
        }
        libevdev_disable_event_type(description_.get(), EV_ABS);
        libevdev_disable_event_type(description_.get(), EV_MSC);
        if (libevdev_uinput_create_from_device(description_.get(), uinput_, &device_) != 0) {
            device_ = nullptr;
            return;
        }
        ::ioctl(generic_, EVIOCGRAB, 1);
        drainGeneric();
    }

    void standDown() {
        if (device_ == nullptr) {
            return;
        }
        // The ups of what the device holds, before it goes.
        std::vector<input_event> ups;
        const unsigned held = translator_ ? translator_->heldButtons() : 0U;
        const std::array<std::uint16_t, 3> buttons{BTN_LEFT, BTN_RIGHT, BTN_MIDDLE};
        for (std::size_t i = 0; i < buttons.size(); ++i) {
            if ((held & (1U << i)) != 0) {
                input_event up{};
                up.type = EV_KEY;
                up.code = buttons[i];
                ups.push_back(up);
            }
        }
        input_event sync{};
        sync.type = EV_SYN;
        ups.push_back(sync);
        write(ups);
        libevdev_uinput_destroy(device_); // the fd is ours and stays open for the next one
        device_ = nullptr;
        translator_.reset();
        ::ioctl(generic_, EVIOCGRAB, 0);
    }

    void answer(char message) {
        [[maybe_unused]] const ssize_t sent = ::send(parent_, &message, 1, MSG_NOSIGNAL);
    }

    void serveParent() {
        char message = 0;
        const ssize_t got = ::recv(parent_, &message, 1, 0);
        if (got <= 0) {
            if (got < 0 && errno == EINTR) {
                return;
            }
            // The program is gone, however it ended: the mouse is the keeper's now.
            ::close(parent_);
            parent_ = -1;
            takeOver();
            return;
        }
        if (message == keeperHold) {
            standDown();
            answer(keeperHeld);
        } else if (message == keeperRelease) {
            takeOver();
            answer(keeperReleased);
        }
    }

    // A later start of the program attaches; only one at a time, and only the user's own.
    void acceptParent() {
        const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            return;
        }
        ucred peer{};
        socklen_t size = sizeof peer;
        if (parent_ >= 0 || ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 ||
            peer.uid != ::getuid()) {
            ::close(fd);
            return;
        }
        parent_ = fd;
    }

    HidMouse mouse_;
    int hidraw_;
    int generic_;
    int uinput_;
    int listener_;
    int parent_;
    DriverParameters parameters_;
    std::unique_ptr<MagicMouseTranslator> translator_;
    LibevdevPtr description_;
    libevdev_uinput* device_ = nullptr;
    std::vector<input_event> events_;
};

int listenOn(const std::string& name) {
    const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        return -1;
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::size_t length = std::min(name.size(), sizeof address.sun_path - 1);
    std::memcpy(address.sun_path + 1, name.data(), length);
    const auto size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + length);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), size) != 0 || ::listen(fd, 2) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        return 2;
    }
    std::signal(SIGPIPE, SIG_IGN);
    const int parent = ::fcntl(keeperParentFd, F_SETFD, FD_CLOEXEC) == 0 ? keeperParentFd : -1;
    const std::optional<HidMouse> mouse = hidMouseOfEventNode(argv[2]);
    if (!mouse) {
        return 1;
    }
    const int hidraw = ::open(argv[1], O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    const int generic = ::open(argv[2], O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    int uinput = ::open("/dev/uinput", O_RDWR | O_CLOEXEC);
    if (uinput < 0 && errno == ENOENT) {
        uinput = ::open("/dev/input/uinput", O_RDWR | O_CLOEXEC);
    }
    // Another keeper of this mouse already listens: it keeps the mouse, this one is not needed.
    const int listener = listenOn(keeperSocketName(mouse->sysname));
    if (hidraw < 0 || generic < 0 || uinput < 0 || listener < 0) {
        return 1;
    }
    return Keeper(*mouse, hidraw, generic, uinput, listener, parent).run();
}
