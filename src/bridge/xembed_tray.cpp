// SPDX-License-Identifier: GPL-3.0-or-later
#include "xembed_tray.h"

#include <cstdlib>
#include <string>

#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include "x11_session.h"

namespace qb {

namespace {

// Detects whether a client owns the tray selection of an X screen, either once on the session's
// connection or continuously on a connection of its own. The selection's atom is named after the
// screen number, and a tray counts as present when the selection has an owner window. The watch's
// constructor subscribes to ownership changes and then reads the current owner; readEvents() later
// folds queued events into present_. connection_ is filled only when the whole setup succeeded, so
// a null one marks an inert watch.
xcb_atom_t trayAtom(xcb_connection_t* connection, int screen, bool create) {
    const std::string name = "_NET_SYSTEM_TRAY_S" + std::to_string(screen);
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
        connection,
        xcb_intern_atom(connection, create ? 0 : 1, static_cast<std::uint16_t>(name.size()),
                        name.c_str()),
        nullptr);
    if (atom == nullptr) {
        return XCB_ATOM_NONE;
    }
    const xcb_atom_t value = atom->atom;
    std::free(atom);
    return value;
}

// A failed request yields a null reply, which counts as not owned; free accepts null.
bool owned(xcb_connection_t* connection, xcb_atom_t selection) {
    xcb_get_selection_owner_reply_t* owner = xcb_get_selection_owner_reply(
        connection, xcb_get_selection_owner(connection, selection), nullptr);
    const bool result = owner != nullptr && owner->owner != XCB_WINDOW_NONE;
    std::free(owner);
    return result;
}

} // namespace

bool QBXEmbedTrayPresent() {
    detail::X11Session* x11 = detail::x11Session();
    if (x11 == nullptr) {
        return false;
    }
    // With create false the server only looks the name up, so asking leaves no new atom behind.
    const xcb_atom_t selection = trayAtom(x11->connection, x11->screen, false);
    // An atom nobody ever named is owned by nobody.
    return selection != XCB_ATOM_NONE && owned(x11->connection, selection);
}

// Owns the connection, so every early return of the constructor closes it. xcb_connect returns a
// non-null object even on failure, and that too must be disconnected.
struct XEmbedTrayWatch::Connection {
    xcb_connection_t* connection = nullptr;
    std::uint8_t firstEvent = 0; // XFixes' first event code on this server
    ~Connection() {
        if (connection != nullptr) {
            xcb_disconnect(connection);
        }
    }
};

XEmbedTrayWatch::XEmbedTrayWatch() {
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') {
        return;
    }
    auto made = std::make_unique<Connection>();
    int screenNumber = 0;
    made->connection = xcb_connect(display, &screenNumber);
    xcb_connection_t* c = made->connection;
    if (xcb_connection_has_error(c) != 0) {
        return;
    }
    // This reply belongs to the connection's cache and must not be freed, unlike the others here.
    const xcb_query_extension_reply_t* xfixes = xcb_get_extension_data(c, &xcb_xfixes_id);
    if (xfixes == nullptr || xfixes->present == 0) {
        return;
    }
    // The client must say which XFixes it speaks before it asks anything of it.
    std::free(xcb_xfixes_query_version_reply(
        c, xcb_xfixes_query_version(c, XCB_XFIXES_MAJOR_VERSION, XCB_XFIXES_MINOR_VERSION),
        nullptr));
    // Steps to the default screen: number 1 takes one step. Running out of screens leaves rem at
    // 0.
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i) {
        xcb_screen_next(&screens);
    }
    if (screens.rem == 0) {
        return;
    }
    // Named here even when no tray ever ran: the watch must know the atom a later one takes.
    const xcb_atom_t selection = trayAtom(c, screenNumber, true);
    if (selection == XCB_ATOM_NONE) {
        return;
    }
    // The mask covers a new owner, the owner's window being destroyed and the owner's client
    // closing.
    xcb_xfixes_select_selection_input(c, screens.data->root, selection,
                                      XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
    // Asked after the events were chosen, so that no change falls between the two.
    present_ = owned(c, selection);
    made->firstEvent = xfixes->first_event;
    connection_ = std::move(made);
}

XEmbedTrayWatch::~XEmbedTrayWatch() = default;

int XEmbedTrayWatch::fd() const {
    return connection_ != nullptr ? xcb_get_file_descriptor(connection_->connection) : -1;
}

bool XEmbedTrayWatch::readEvents() {
    if (connection_ == nullptr) {
        return false;
    }
    const bool before = present_;
    xcb_connection_t* c = connection_->connection;
    // Polling gives null both on an empty queue and on a broken connection, hence the error check
    // after the loop.
    while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
        // The top bit only marks events sent by another client, so it is masked off before
        // comparing.
        if ((event->response_type & 0x7f) ==
            connection_->firstEvent + XCB_XFIXES_SELECTION_NOTIFY) {
            const auto* notify = reinterpret_cast<xcb_xfixes_selection_notify_event_t*>(event);
            // Destroy and close events make this false; with several queued events the last one
            // decides.
            present_ = notify->subtype == XCB_XFIXES_SELECTION_EVENT_SET_SELECTION_OWNER &&
                       notify->owner != XCB_WINDOW_NONE;
        }
        std::free(event);
    }
    if (xcb_connection_has_error(c) != 0) {
        present_ = false; // the X server went away, and its tray with it
    }
    // Compares only the ends of the batch: a tray that left and was replaced within it reports no
    // change.
    return present_ != before;
}

bool XEmbedTrayWatch::connected() const {
    return connection_ != nullptr && xcb_connection_has_error(connection_->connection) == 0;
}

} // namespace qb
