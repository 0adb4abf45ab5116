// SPDX-License-Identifier: GPL-3.0-or-later
// Reads an evdev node through libevdev, never without a deadline: no test can hang on a read.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <linux/input.h>

#include "vmtest/vm_env.h"

struct libevdev;

namespace qb::vmtest {

// The events of one frame, up to but without its SYN_REPORT.
using Frame = std::vector<input_event>;

class EvdevReader {
public:
    // Opens the node non-blocking and reads its state. Throws std::system_error with the
    // errno of the failed open (EACCES for an ordinary user, ENOENT for a vanished node).
    explicit EvdevReader(std::string path);
    ~EvdevReader();
    EvdevReader(EvdevReader&&) noexcept;
    EvdevReader& operator=(EvdevReader&&) noexcept;

    [[nodiscard]] const std::string& path() const { return path_; }
    [[nodiscard]] int fd() const { return fd_; }
    // For state queries: libevdev_get_slot_value, libevdev_get_abs_info, libevdev_has_*.
    [[nodiscard]] libevdev* device() const { return dev_.get(); }

    // The next event, or nothing when none came before the deadline. After SYN_DROPPED the
    // events libevdev synthesizes to bring its state up to date come first, then live ones.
    // Throws std::system_error when the read fails (ENODEV once the device was unplugged).
    std::optional<input_event> nextEvent(Deadline deadline);
    // The next whole frame; nothing when its SYN_REPORT did not arrive before the deadline.
    std::optional<Frame> nextFrame(Deadline deadline);
    // Every event that arrives within the window (SYN_REPORTs included).
    std::vector<input_event> readFor(Clock::duration window);

    // EVIOCGRAB: 0, or -errno (-EBUSY while another reader holds the grab).
    int grab();
    int ungrab();

private:
    struct Free {
        void operator()(libevdev* dev) const noexcept;
    };
    std::string path_;
    int fd_ = -1;
    std::unique_ptr<libevdev, Free> dev_;
    bool syncing_ = false;
};

// "ABS_MT_POSITION_X 100", "BTN_LEFT 1", "SYN_REPORT 0": stable names for messages and diffs.
[[nodiscard]] std::string describe(const input_event& event);
[[nodiscard]] std::vector<std::string> describe(const Frame& frame);

// libevdev's name of a code, e.g. "ABS_MT_SLOT" for (EV_ABS, 0x2f); the number when unnamed.
[[nodiscard]] std::string codeName(unsigned type, unsigned code);

} // namespace qb::vmtest
