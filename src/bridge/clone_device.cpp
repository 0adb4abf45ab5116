// SPDX-License-Identifier: GPL-3.0-or-later
#include "clone_device.h"

#include <array>
#include <cerrno>

#include <libevdev/libevdev-uinput.h>
#include <libevdev/libevdev.h>
#include <linux/input.h>
#include <unistd.h>

#include "marked_uinput.h"

namespace qb::detail {

unsigned buttonCode(std::int64_t button) noexcept {
    switch (button) {
    case 0:
        return BTN_LEFT;
    case 1:
        return BTN_RIGHT;
    default:
        return BTN_MIDDLE;
    }
}

int buttonIndex(unsigned code) noexcept {
    switch (code) {
    case BTN_LEFT:
        return 0;
    case BTN_RIGHT:
        return 1;
    case BTN_MIDDLE:
        return 2;
    default:
        return -1;
    }
}

CloneLayout CloneLayout::of(const libevdev* mouse) {
    CloneLayout layout;
    const char* name = libevdev_get_name(mouse);
    layout.name = name != nullptr ? name : "";
    layout.bus = libevdev_get_id_bustype(mouse);
    layout.vendor = libevdev_get_id_vendor(mouse);
    layout.product = libevdev_get_id_product(mouse);
    layout.version = libevdev_get_id_version(mouse);
    // Starting at BTN_MISC leaves out the ordinary keyboard keys below it; KEY_MAX itself is not
    // tested.
    for (unsigned code = BTN_MISC; code < KEY_MAX; ++code) {
        if (libevdev_has_event_code(mouse, EV_KEY, code)) {
            layout.keys.push_back(code);
        }
    }
    // A click rewritten to the middle button needs it even when the driver's emulation of
    // the third button is switched off.
    if (!libevdev_has_event_code(mouse, EV_KEY, BTN_MIDDLE)) {
        layout.keys.push_back(BTN_MIDDLE);
    }
    // With these, every code buttonCode can return exists on the clone, whatever the mouse
    // reports.
    for (const unsigned code : std::array<unsigned, 2>{BTN_LEFT, BTN_RIGHT}) {
        if (!libevdev_has_event_code(mouse, EV_KEY, code)) {
            layout.keys.push_back(code);
        }
    }
    for (unsigned code = 0; code < REL_CNT; ++code) {
        if (libevdev_has_event_code(mouse, EV_REL, code)) {
            layout.rels.push_back(code);
        }
    }
    for (unsigned code = 0; code < MSC_CNT; ++code) {
        if (libevdev_has_event_code(mouse, EV_MSC, code)) {
            layout.mscs.push_back(code);
        }
    }
    return layout;
}

// On failure `error` gets a positive errno value and the half-built clone is destroyed on return.
// The destructor copes with that: each handle is checked against its initial value, and held_ is
// still 0, so nothing is written.
std::shared_ptr<CloneDevice> CloneDevice::create(const CloneLayout& layout, int& error) {
    std::shared_ptr<CloneDevice> clone(new CloneDevice());
    clone->layout_ = layout;
    clone->dev_ = libevdev_new();
    if (clone->dev_ == nullptr) {
        error = ENOMEM;
        return nullptr;
    }
    libevdev* dev = clone->dev_;
    libevdev_set_name(dev, layout.name.c_str());
    libevdev_set_id_bustype(dev, layout.bus);
    libevdev_set_id_vendor(dev, layout.vendor);
    libevdev_set_id_product(dev, layout.product);
    libevdev_set_id_version(dev, layout.version);
    libevdev_enable_event_type(dev, EV_KEY);
    for (const unsigned code : layout.keys) {
        libevdev_enable_event_code(dev, EV_KEY, code, nullptr);
    }
    libevdev_enable_event_type(dev, EV_REL);
    for (const unsigned code : layout.rels) {
        libevdev_enable_event_code(dev, EV_REL, code, nullptr);
    }
    if (!layout.mscs.empty()) {
        libevdev_enable_event_type(dev, EV_MSC);
        for (const unsigned code : layout.mscs) {
            libevdev_enable_event_code(dev, EV_MSC, code, nullptr);
        }
    }
    const int rc = createMarkedUinput(dev, &clone->uinput_, &clone->fd_);
    if (rc < 0) {
        error = -rc;
        return nullptr;
    }
    error = 0;
    return clone;
}

// The order matters: releaseAll writes through fd_, so it must run while the device exists and the
// descriptor is open.
CloneDevice::~CloneDevice() {
    // Destroying a uinput device releases whatever it holds in the input core, but the
    // desktop sees a cleaner sequence when the ups come first.
    releaseAll();
    if (uinput_ != nullptr) {
        libevdev_uinput_destroy(uinput_);
    }
    if (fd_ >= 0) {
        ::close(fd_);
    }
    if (dev_ != nullptr) {
        libevdev_free(dev_);
    }
}

const char* CloneDevice::devnode() const noexcept {
    return uinput_ != nullptr ? libevdev_uinput_get_devnode(uinput_) : nullptr;
}

// Answered from dev_, the description the device was made from, which is why dev_ is kept after
// create.
bool CloneDevice::has(unsigned type, unsigned code) const noexcept {
    return libevdev_has_event_code(dev_, type, code) != 0;
}

// `events` must have room for count + 1 entries, as the entry at `count` is overwritten. A short
// write counts as failure, and held_ then stays as it was.
bool CloneDevice::writePacket(input_event* events, std::size_t count) noexcept {
    if (count == 0) {
        return true;
    }
    // The caller leaves room for the SYN_REPORT after the last event.
    events[count] = input_event{};
    events[count].type = EV_SYN;
    events[count].code = SYN_REPORT;
    const std::size_t bytes = (count + 1) * sizeof(input_event);
    ssize_t written = 0;
    do {
        written = ::write(fd_, events, bytes);
    } while (written < 0 && errno == EINTR);
    if (written != static_cast<ssize_t>(bytes)) {
        return false;
    }
    for (std::size_t i = 0; i < count; ++i) {
        if (events[i].type != EV_KEY) {
            continue;
        }
        const int index = buttonIndex(events[i].code);
        if (index < 0) {
            continue;
        }
        // Left is bit 1, right 2, middle 4: with left and middle down held_ is 5, and the up of
        // left leaves 4. The atomic operations keep changes from two threads from losing each
        // other.
        const std::uint32_t bit = 1U << static_cast<unsigned>(index);
        if (events[i].value != 0) {
            held_.fetch_or(bit);
        } else {
            held_.fetch_and(~bit);
        }
    }
    return true;
}

// The second array entry is the room writePacket needs for its SYN_REPORT. The up is written
// whether or not held_ has the button.
bool CloneDevice::releaseButton(std::int64_t button) noexcept {
    std::array<input_event, 2> packet{};
    packet[0].type = EV_KEY;
    packet[0].code = static_cast<std::uint16_t>(buttonCode(button));
    packet[0].value = 0;
    return writePacket(packet.data(), 1);
}

void CloneDevice::releaseAll() noexcept {
    // Works from one snapshot: a value of 5 releases buttons 0 and 2 and skips 1. A press written
    // after this load is not released here.
    const std::uint32_t held = held_.load();
    for (std::int64_t button = 0; button < 3; ++button) {
        if ((held & (1U << static_cast<unsigned>(button))) != 0) {
            releaseButton(button);
        }
    }
}

} // namespace qb::detail
