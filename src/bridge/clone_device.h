// SPDX-License-Identifier: GPL-3.0-or-later
// The uinput clone of the grabbed mouse: its name, bus and ids (so the desktop's quirks and
// hwdb entries still apply), its buttons, motion and wheel, and no multitouch axes. The reader
// thread writes whole packets; the main thread may release a button. Each packet goes out in
// one write(): uinput injects a write under its device lock, so packets never interleave.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct input_event;
struct libevdev;
struct libevdev_uinput;

namespace qb::detail {

// What the clone copies from the mouse, read once when the mouse is opened.
struct CloneLayout {
    std::string name;
    int bus = 0;
    int vendor = 0;
    int product = 0;
    int version = 0;
    std::vector<unsigned> keys;
    std::vector<unsigned> rels;
    std::vector<unsigned> mscs;

    static CloneLayout of(const libevdev* mouse);
    bool operator==(const CloneLayout&) const = default;
};

class CloneDevice {
public:
    // Nothing when /dev/uinput cannot be opened or the device cannot be made.
    static std::shared_ptr<CloneDevice> create(const CloneLayout& layout, int& error);
    ~CloneDevice();
    CloneDevice(const CloneDevice&) = delete;
    CloneDevice& operator=(const CloneDevice&) = delete;

    [[nodiscard]] const CloneLayout& layout() const noexcept { return layout_; }
    [[nodiscard]] const char* devnode() const noexcept;
    // Whether the clone has this event code (a packet's other codes are not written).
    [[nodiscard]] bool has(unsigned type, unsigned code) const noexcept;

    // Writes the events and a SYN_REPORT in one go; nothing for an empty packet. Keeps track
    // of the buttons the clone holds.
    bool writePacket(input_event* events, std::size_t count) noexcept;
    // Writes the up of a held button (0 left, 1 right, 2 middle) and SYN_REPORT.
    bool releaseButton(std::int64_t button) noexcept;
    // Releases every button the clone holds: after this the desktop sees nothing held.
    void releaseAll() noexcept;
    [[nodiscard]] std::uint32_t heldButtons() const noexcept { return held_.load(); }

private:
    CloneDevice() = default;
    CloneLayout layout_;
    libevdev* dev_ = nullptr;
    libevdev_uinput* uinput_ = nullptr;
    int fd_ = -1;
    std::atomic<std::uint32_t> held_{0}; // bit n: button n (0 left, 1 right, 2 middle) down
};

// BTN_LEFT, BTN_RIGHT, BTN_MIDDLE for buttons 0, 1, 2 (any other value: middle).
unsigned buttonCode(std::int64_t button) noexcept;
// 0, 1, 2 for BTN_LEFT, BTN_RIGHT, BTN_MIDDLE; -1 for any other key.
int buttonIndex(unsigned code) noexcept;

} // namespace qb::detail
