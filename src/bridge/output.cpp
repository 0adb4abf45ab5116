// SPDX-License-Identifier: GPL-3.0-or-later
// "Quillbrook virtual input": the one uinput device for the program's own clicks and keys.
// It has buttons and pointer axes so that desktops take it for a pointer (a button from a
// device without motion axes is ignored by some), and exactly the keys the program can press:
// those of the recorded-shortcut table, the key actions and the modifiers.
#include "output.h"

#include <array>

#include <libevdev/libevdev-uinput.h>
#include <libevdev/libevdev.h>
#include <linux/input.h>

#include "actions.h"
#include "keycodes.h"
#include "marked_uinput.h"
#include "own_devices.h"

namespace qb {

namespace {

libevdev* device = nullptr;
libevdev_uinput* uinput = nullptr;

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

bool write(unsigned type, unsigned code, int value) {
    if (uinput == nullptr) {
        return false;
    }
    return libevdev_uinput_write_event(uinput, type, code, value) == 0 &&
           libevdev_uinput_write_event(uinput, EV_SYN, SYN_REPORT, 0) == 0;
}

} // namespace

bool QBOutputOpen() {
    if (uinput != nullptr) {
        return true;
    }
    if (device == nullptr) {
        device = libevdev_new();
        if (device == nullptr) {
            return false;
        }
        libevdev_set_name(device, detail::outputDeviceName);
        libevdev_set_id_bustype(device, BUS_VIRTUAL);
        libevdev_enable_event_type(device, EV_KEY);
        for (const unsigned button : std::array<unsigned, 3>{BTN_LEFT, BTN_RIGHT, BTN_MIDDLE}) {
            enableKey(device, button);
        }
        enableProgramKeys(device);
        libevdev_enable_event_type(device, EV_REL);
        libevdev_enable_event_code(device, EV_REL, REL_X, nullptr);
        libevdev_enable_event_code(device, EV_REL, REL_Y, nullptr);
    }
    // Fails without write access to /dev/uinput; a later call tries again.
    int fd = -1; // kept open for the life of the process, like the device
    return detail::createMarkedUinput(device, &uinput, &fd) == 0;
}

bool QBPostButton(std::int64_t button, bool down) {
    const unsigned code = button == button::left    ? BTN_LEFT
                          : button == button::right ? BTN_RIGHT
                                                    : BTN_MIDDLE;
    return write(EV_KEY, code, down ? 1 : 0);
}

bool QBPostKey(std::uint16_t evdevKey, bool down) {
    if (device == nullptr || !libevdev_has_event_code(device, EV_KEY, evdevKey)) {
        return false;
    }
    return write(EV_KEY, evdevKey, down ? 1 : 0);
}

bool QBOutputReady() {
    return uinput != nullptr;
}

const char* QBOutputNode() {
    return uinput != nullptr ? libevdev_uinput_get_devnode(uinput) : nullptr;
}

} // namespace qb
