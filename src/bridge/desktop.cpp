// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktop.h"

#include <cstdlib>
#include <string>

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

bool QBXEmbedTrayPresent() {
    detail::X11Session* x11 = detail::x11Session();
    if (x11 == nullptr) {
        return false;
    }
    const std::string name = "_NET_SYSTEM_TRAY_S" + std::to_string(x11->screen);
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
        x11->connection,
        xcb_intern_atom(x11->connection, 1, static_cast<std::uint16_t>(name.size()), name.c_str()),
        nullptr);
    if (atom == nullptr) {
        return false;
    }
    const xcb_atom_t selection = atom->atom;
    std::free(atom);
    if (selection == XCB_ATOM_NONE) {
        return false; // nobody ever named it, so nobody owns it
    }
    xcb_get_selection_owner_reply_t* owner = xcb_get_selection_owner_reply(
        x11->connection, xcb_get_selection_owner(x11->connection, selection), nullptr);
    const bool owned = owner != nullptr && owner->owner != XCB_WINDOW_NONE;
    std::free(owner);
    return owned;
}

} // namespace qb
