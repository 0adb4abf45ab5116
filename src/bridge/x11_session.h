// SPDX-License-Identifier: GPL-3.0-or-later
// The one X11 connection of the program (main thread): the desktop questions come per
// gesture, and a connection with its EWMH atoms is far cheaper to keep than to make.
#pragma once

#include <xcb/xcb.h>
#include <xcb/xcb_ewmh.h>

namespace qb::detail {

struct X11Session {
    xcb_connection_t* connection = nullptr;
    xcb_ewmh_connection_t ewmh{};
    int screen = 0;
};

// The connection to $DISPLAY, made on first use and again after it broke; nothing without
// DISPLAY or an X server.
X11Session* x11Session();
// Whether the session runs on Wayland (where X11 knows only its own clients' windows).
bool waylandSession();
// Whether XDG_CURRENT_DESKTOP names `desktop` ("KDE", "GNOME") among its colon-separated
// entries, in any letter case ("ubuntu:GNOME" is GNOME).
bool currentDesktopIs(const char* desktop);

} // namespace qb::detail
