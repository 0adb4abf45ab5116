// SPDX-License-Identifier: GPL-3.0-or-later
#include "x11_session.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>

#include <strings.h>

namespace qb::detail {

namespace {

// Keeps one connection for all callers and replaces it in place once xcb reports an error, so the
// address handed out stays the same while its contents may change. The open flag is set only after
// the EWMH atoms have arrived; the environment queries below use none of this state.
X11Session session;
bool open = false;

// Works on a half-made session too: the atoms are wiped only if they were completed, and the reset
// makes a second call harmless.
void closeSession() {
    if (open) {
        xcb_ewmh_connection_wipe(&session.ewmh);
    }
    if (session.connection != nullptr) {
        xcb_disconnect(session.connection);
    }
    session = X11Session{};
    open = false;
}

} // namespace

X11Session* x11Session() {
    if (open && xcb_connection_has_error(session.connection) == 0) {
        return &session;
    }
    closeSession();
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') {
        return nullptr;
    }
    // Also stores the screen number from the display name, 1 for ":0.1".
    session.connection = xcb_connect(display, &session.screen);
    if (xcb_connection_has_error(session.connection) != 0) {
        closeSession();
        return nullptr;
    }
    xcb_intern_atom_cookie_t* cookies = xcb_ewmh_init_atoms(session.connection, &session.ewmh);
    if (cookies == nullptr || xcb_ewmh_init_atoms_replies(&session.ewmh, cookies, nullptr) == 0) {
        // xcb_ewmh_init_atoms_replies frees the cookies and, on failure, the atom state.
        xcb_disconnect(session.connection);
        session = X11Session{};
        return nullptr;
    }
    open = true;
    return &session;
}

// Either sign is enough, so a set WAYLAND_DISPLAY counts whatever the session type says.
bool waylandSession() {
    const char* type = std::getenv("XDG_SESSION_TYPE");
    if (type != nullptr && std::strcmp(type, "wayland") == 0) {
        return true;
    }
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return wayland != nullptr && *wayland != '\0';
}

bool currentDesktopIs(const char* desktop) {
    const char* list = std::getenv("XDG_CURRENT_DESKTOP");
    if (list == nullptr) {
        return false;
    }
    std::stringstream entries{std::string(list)};
    std::string entry;
    while (std::getline(entries, entry, ':')) {
        // Compares whole entries: "GNOME-Classic" does not match "GNOME".
        if (strcasecmp(entry.c_str(), desktop) == 0) {
            return true;
        }
    }
    return false;
}

} // namespace qb::detail
