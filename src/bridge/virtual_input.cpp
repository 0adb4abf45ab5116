// SPDX-License-Identifier: GPL-3.0-or-later
// "Quillbrook virtual input": the one uinput device for the program's own clicks and keys.
// It has buttons and pointer axes so that desktops take it for a pointer (a button from a
// device without motion axes is ignored by some), and exactly the keys the program can press:
// those of the recorded-shortcut table, the key actions and the modifiers.
#include "virtual_input.h"

#include <array>
#include <cerrno>
#include <vector>

#include <libevdev/libevdev-uinput.h>
#include <libevdev/libevdev.h>
#include <linux/input.h>
#include <unistd.h>

#include "actions.h"
#include "keycodes.h"
#include "marked_uinput.h"
#include "own_devices.h"

namespace qb {

namespace {

// A double click with its modifiers is the longest batch the program writes; a longer one
// goes out in several writes.
constexpr std::size_t maxBatchChanges = 16;

void enableKey(libevdev* dev, unsigned key) {
    libevdev_enable_event_code(dev, EV_KEY, key, nullptr);
}

void enableProgramKeys(libevdev* dev) {
    for (std::uint16_t mac = 0; mac < 128; ++mac) {
        if (const auto key = evdevKeyForMac(mac)) {
            enableKey(dev, *key);
        }
    }
    for (std::int64_t code = 0; code < action::count; ++code) {
        if (const auto combo = keyActionFor(code)) {
            enableKey(dev, combo->key);
            for (const std::uint16_t modifier : combo->modifiers) {
                enableKey(dev, modifier);
            }
        }
    }
    for (const std::uint16_t modifier : evdevModifiersFor(~std::uint64_t{0})) {
        enableKey(dev, modifier);
    }
}

unsigned evdevCode(const InputChange& change) {
    if (change.kind == InputChange::Kind::key) {
        return change.code;
    }
    return change.code == button::left    ? BTN_LEFT
           : change.code == button::right ? BTN_RIGHT
                                          : BTN_MIDDLE;
}

bool writeAll(int fd, const input_event* events, std::size_t count) {
    const std::size_t bytes = count * sizeof(input_event);
    ssize_t written = 0;
    do {
        written = ::write(fd, events, bytes);
    } while (written < 0 && errno == EINTR);
    return written == static_cast<ssize_t>(bytes);
}

} // namespace

VirtualInput::VirtualInput() = default;

VirtualInput::~VirtualInput() {
    if (uinput_ != nullptr) {
        libevdev_uinput_destroy(uinput_);
    }
    if (fd_ >= 0) {
        ::close(fd_);
    }
    if (device_ != nullptr) {
        libevdev_free(device_);
    }
}

bool VirtualInput::open() {
    if (uinput_ != nullptr) {
        return true;
    }
    if (device_ == nullptr) {
        device_ = libevdev_new();
        if (device_ == nullptr) {
            return false;
        }
        libevdev_set_name(device_, detail::outputDeviceName);
        libevdev_set_id_bustype(device_, BUS_VIRTUAL);
        libevdev_enable_event_type(device_, EV_KEY);
        for (const unsigned button : std::array<unsigned, 3>{BTN_LEFT, BTN_RIGHT, BTN_MIDDLE}) {
            enableKey(device_, button);
        }
        enableProgramKeys(device_);
        libevdev_enable_event_type(device_, EV_REL);
        libevdev_enable_event_code(device_, EV_REL, REL_X, nullptr);
        libevdev_enable_event_code(device_, EV_REL, REL_Y, nullptr);
    }
    // Fails without write access to /dev/uinput; a later call tries again.
    return detail::createMarkedUinput(device_, &uinput_, &fd_) == 0;
}

void VirtualInput::close() {
    if (uinput_ != nullptr) {
        libevdev_uinput_destroy(uinput_); // the fd is ours: destroying does not close it
        uinput_ = nullptr;
    }
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

bool VirtualInput::post(std::span<const InputChange> changes) {
    if (uinput_ == nullptr) {
        return false;
    }
    for (const InputChange& change : changes) {
        if (change.kind == InputChange::Kind::key &&
            libevdev_has_event_code(device_, EV_KEY, change.code) == 0) {
            return false;
        }
    }
    // The kernel stamps and injects a whole write under the device's lock: one write is one
    // uninterrupted sequence for every reader.
    std::array<input_event, 2 * maxBatchChanges> events{};
    while (!changes.empty()) {
        const std::size_t n = std::min(changes.size(), maxBatchChanges);
        for (std::size_t i = 0; i < n; ++i) {
            events[2 * i] = input_event{};
            events[2 * i].type = EV_KEY;
            events[2 * i].code = static_cast<std::uint16_t>(evdevCode(changes[i]));
            events[2 * i].value = changes[i].down ? 1 : 0;
            events[2 * i + 1] = input_event{};
            events[2 * i + 1].type = EV_SYN;
            events[2 * i + 1].code = SYN_REPORT;
        }
        if (!writeAll(fd_, events.data(), 2 * n)) {
            return false;
        }
        changes = changes.subspan(n);
    }
    return true;
}

bool VirtualInput::postButton(std::int64_t button, bool down) {
    const InputChange change{InputChange::Kind::button, static_cast<std::uint16_t>(button), down};
    return post(std::span(&change, 1));
}

bool VirtualInput::postKey(std::uint16_t evdevKey, bool down) {
    const InputChange change{InputChange::Kind::key, evdevKey, down};
    return post(std::span(&change, 1));
}

const char* VirtualInput::node() const {
    return uinput_ != nullptr ? libevdev_uinput_get_devnode(uinput_) : nullptr;
}

} // namespace qb
