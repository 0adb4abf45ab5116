// SPDX-License-Identifier: GPL-3.0-or-later
#include "xembed_tray.h"

#include <cstdlib>
#include <string>

#include "x11_session.h"

namespace qb {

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
