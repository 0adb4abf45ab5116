// SPDX-License-Identifier: GPL-3.0-or-later
// The feature report that switches a Magic Mouse's touch reports on, sent through its hidraw
// node: what hid-magicmouse sends at probe (magic_mouse_models.h). The program sends it for a
// mouse the generic driver holds, and for one the driver holds whose own switch-on failed
// after a reconnection (the mouse then clicks and moves but reports no touches, and the driver
// does not try again after its one retry).
#pragma once

#include <functional>
#include <memory>
#include <span>
#include <string>

#include "magic_mouse_models.h"
#include "main_thread.h"

namespace qb::detail {

// SET_REPORT of a feature report on an open hidraw node (HIDIOCSFEATURE), report id first.
// 0, or the errno: EIO when the mouse refused it, ETIMEDOUT or EIO when it did not answer.
// Blocks until the mouse answers, up to the transport's time-out (5 s over Bluetooth).
[[nodiscard]] int sendFeatureReport(int hidrawFd, std::span<const std::uint8_t> report) noexcept;

// Sends `kind`'s switch-on on the open node, and, as the driver does, once more 500 ms later
// when the mouse refused the first (EIO). 0 at once for a kind the driver sends none to (USB).
[[nodiscard]] int switchTouchReportsOn(int hidrawFd, const MagicMouseKind& kind) noexcept;

// The same through the hidraw node of the HID device behind `eventNode` (the mouse's event
// node, as the reader knows it), opened for the one request: 0, or the errno (ENODEV when the
// node is no Magic Mouse's or has no hidraw node, EACCES without access to it).
[[nodiscard]] int switchTouchReportsOn(const std::string& eventNode) noexcept;

// Sends the switch-on away from the caller's thread, since the mouse may take seconds to
// answer: for the reader, which must not stop reading meanwhile. `done` gets the result on the
// main thread, through `post`, unless the switcher is gone by then. Callable from any thread.
class TouchSwitcher {
public:
    explicit TouchSwitcher(MainThreadPost post);
    // Never waits for a request in flight; its answer is dropped.
    ~TouchSwitcher();
    TouchSwitcher(const TouchSwitcher&) = delete;
    TouchSwitcher& operator=(const TouchSwitcher&) = delete;

    // One request at a time: false (and `done` never runs) while one is in flight.
    bool request(std::string eventNode, std::function<void(int error)> done);

private:
    struct Shared;
    std::shared_ptr<Shared> shared_;
};

} // namespace qb::detail
