// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktop.h"

#include <cstdlib>

#include "x11_session.h"

namespace qb {

std::optional<std::int32_t> QBFrontmostPID() {
    // Wayland tells no one the active window; XWayland knows only its own clients, so its
    // answer would flip between a pid and nothing as focus moves between the two kinds.
    if (detail::waylandSession()) {
        return 0;
    }
    detail::X11Session* x11 = detail::x11Session();
    if (x11 == nullptr) {
        return 0;
    }
    xcb_window_t active = XCB_WINDOW_NONE;
    if (xcb_ewmh_get_active_window_reply(&x11->ewmh,
                                         xcb_ewmh_get_active_window(&x11->ewmh, x11->screen),
                                         &active, nullptr) == 0 ||
        active == XCB_WINDOW_NONE) {
        return std::nullopt;
    }
    std::uint32_t pid = 0;
    if (xcb_ewmh_get_wm_pid_reply(&x11->ewmh, xcb_ewmh_get_wm_pid(&x11->ewmh, active), &pid,
                                  nullptr) == 0 ||
        pid == 0) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(pid);
}

} // namespace qb
