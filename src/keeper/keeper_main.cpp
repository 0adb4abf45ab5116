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
#include "hidraw_source.h"
#include "mouse_keeper.h"
#include "raw_mouse_device.h"

namespace {

using namespace qb::detail;

class Keeper {
public:
    Keeper(std::unique_ptr<HidrawSource> source, int uinput, int listener, int parent)
        : source_(std::move(source)), uinput_(uinput), listener_(listener), parent_(parent) {}

    int run() {
        if (parent_ < 0) {
            takeOver(); // nobody to stand by for
        }
        for (;;) {
            std::array<pollfd, 3> fds{
                {{source_->hidrawFd(), POLLIN, 0}, {listener_, POLLIN, 0}, {parent_, POLLIN, 0}}};
            if (::poll(fds.data(), fds.size(), -1) < 0) {
                if (errno == EINTR) {
                    continue;
                }
                return 1;
            }
            if (fds[0].revents != 0 && !readReports()) {
                standDown(); // the mouse went away: nothing left to keep
                return 0;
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
    // Reads every report waiting, so the translation keeps up with the mouse and nothing
    // stale is replayed when the keeper takes over; only while it drives the mouse do the
    // buttons, motion and wheel go to its device.
    bool readReports() {
        events_.clear();
        const HidrawSource::Read result = source_->read(events_, 0);
        if (result == HidrawSource::Read::gone || result == HidrawSource::Read::failed) {
            return false;
        }
        if (device_ != nullptr) {
            write(events_);
        }
        return true;
    }

    // Writes the buttons, motion and wheel of whole packets, each with its SYN_REPORT.
    void write(const std::vector<input_event>& events) {
        std::vector<input_event> packet;
        for (const input_event& event : events) {
            if (event.type == EV_KEY || event.type == EV_REL || event.type == EV_SYN) {
                packet.push_back(event);
            }
            if (event.type == EV_KEY) {
                const unsigned bit = event.code == BTN_LEFT    ? 1U
                                     : event.code == BTN_RIGHT ? 2U
                                                               : 4U;
                held_ = event.value != 0 ? held_ | bit : held_ & ~bit;
            }
        }
        if (packet.size() > 1) {
            [[maybe_unused]] const ssize_t written =
                ::write(uinput_, packet.data(), packet.size() * sizeof(input_event));
        }
    }

    void takeOver() {
        if (device_ != nullptr) {
            return;
        }
        if (::ioctl(uinput_, UI_SET_PHYS, keeperPhys) != 0) {
            return;
        }
        // Buttons and motion only, as the clone has them: no touch axes for the desktop.
        description_.reset(libevdev_new());
        const libevdev* mouse = source_->device();
        libevdev_set_name(description_.get(), libevdev_get_name(mouse));
        libevdev_set_id_bustype(description_.get(), libevdev_get_id_bustype(mouse));
        libevdev_set_id_vendor(description_.get(), libevdev_get_id_vendor(mouse));
        libevdev_set_id_product(description_.get(), libevdev_get_id_product(mouse));
        for (const unsigned type : {unsigned{EV_KEY}, unsigned{EV_REL}}) {
            for (unsigned code = 0; code < KEY_CNT; ++code) {
                if (libevdev_has_event_code(mouse, type, code) != 0) {
                    libevdev_enable_event_code(description_.get(), type, code, nullptr);
                }
            }
        }
        if (libevdev_uinput_create_from_device(description_.get(), uinput_, &device_) != 0) {
            device_ = nullptr;
            return;
        }
        held_ = 0;
        source_->hold();
    }

    void standDown() {
        if (device_ == nullptr) {
            return;
        }
        // The ups of what the device holds, before it goes.
        std::vector<input_event> ups;
        const unsigned held = held_;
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
        source_->release();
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

    std::unique_ptr<HidrawSource> source_;
    int uinput_;
    int listener_;
    int parent_;
    LibevdevPtr description_;
    libevdev_uinput* device_ = nullptr;
    unsigned held_ = 0; // the buttons the device holds down (bit 0 left, 1 right, 2 middle)
    std::vector<input_event> events_;
};

int listenOn(const std::string& name) {
    const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        return -1;
    }
    sockaddr_un address{};
    const socklen_t size = abstractAddress(name, address);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), size) != 0 ||
        ::listen(fd, 2) != 0) {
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
    std::optional<HidMouse> mouse = hidMouseOfEventNode(argv[2]);
    if (!mouse || mouse->hidrawNode != argv[1]) {
        return 1;
    }
    int error = 0;
    auto source = HidrawSource::open(*mouse, error);
    int uinput = ::open("/dev/uinput", O_RDWR | O_CLOEXEC);
    if (uinput < 0 && errno == ENOENT) {
        uinput = ::open("/dev/input/uinput", O_RDWR | O_CLOEXEC);
    }
    // Another keeper of this mouse already listens: it keeps the mouse, this one is not needed.
    const int listener = listenOn(keeperSocketName(mouse->sysname));
    if (!source || uinput < 0 || listener < 0) {
        return 1;
    }
    return Keeper(std::move(source), uinput, listener, parent).run();
}
