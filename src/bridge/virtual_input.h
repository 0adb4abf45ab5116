// SPDX-License-Identifier: GPL-3.0-or-later
// The program's own input device, "Quillbrook virtual input" on uinput: synthesized clicks and
// key presses. Buttons act at the pointer. A batch of changes (a whole click, a key with its
// modifiers) goes out in one write, each change followed by its SYN_REPORT, so the desktop
// never sees half of it.
#pragma once

#include <cstdint>
#include <span>

struct libevdev;
struct libevdev_uinput;

namespace qb {

// One press or release of a button (0 left, 1 right, 2 middle) or of a key (an evdev code).
struct InputChange {
    enum class Kind : std::uint8_t { button, key };
    Kind kind = Kind::key;
    std::uint16_t code = 0; // the button number or the evdev key code
    bool down = false;
};

class VirtualInput {
public:
    VirtualInput();
    // Destroys the device; the desktop sees it go.
    ~VirtualInput();
    VirtualInput(const VirtualInput&) = delete;
    VirtualInput& operator=(const VirtualInput&) = delete;

    // Creates the device unless it exists; false when /dev/uinput cannot be opened for
    // writing (a later call tries again).
    bool open();
    // Writes the changes in one write, each followed by SYN_REPORT. False without a device,
    // and (with nothing written) when a key is one the device does not have: only the keys of
    // the program's tables are registered.
    bool post(std::span<const InputChange> changes);
    bool postButton(std::int64_t button, bool down);
    bool postKey(std::uint16_t evdevKey, bool down);
    // Removes the device (a later open makes it again): nothing of the program's may post into
    // a login session that is not the active one.
    void close();
    [[nodiscard]] bool ready() const noexcept { return uinput_ != nullptr; }
    // The device's event node (/dev/input/eventN) once it exists, else null.
    [[nodiscard]] const char* node() const;

private:
    libevdev* device_ = nullptr;
    libevdev_uinput* uinput_ = nullptr;
    int fd_ = -1;
};

} // namespace qb
