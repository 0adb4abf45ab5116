// SPDX-License-Identifier: GPL-3.0-or-later
// Questions about the desktop session: whether an X11 tray runs, and when one comes or goes.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

namespace qb {

// Whether an X11 tray (the freedesktop system tray protocol, XEmbed) runs on $DISPLAY: an
// owner of the _NET_SYSTEM_TRAY_S<screen> selection. False without X11.
bool QBXEmbedTrayPresent();

// Follows the owner of that selection on a connection of its own (XFixes selection events), so
// that a classic tray started after the program (trayer, tint2, a panel late at login) is seen.
// Main thread. Inert without X11 or XFixes: fd() is -1 and present() false.
class XEmbedTrayWatch {
public:
    XEmbedTrayWatch();
    ~XEmbedTrayWatch();
    XEmbedTrayWatch(const XEmbedTrayWatch&) = delete;
    XEmbedTrayWatch& operator=(const XEmbedTrayWatch&) = delete;

    // The connection's descriptor, readable when the server sent something; -1 when inert.
    [[nodiscard]] int fd() const;
    // False when inert, and once the X server went away (its descriptor then only reports
    // the end: stop watching it, then destroy the watch).
    [[nodiscard]] bool connected() const;
    [[nodiscard]] bool present() const { return present_; }
    // Takes what the server sent without waiting; true when present() changed.
    bool readEvents();

private:
    struct Connection;
    std::unique_ptr<Connection> connection_;
    bool present_ = false;
};

} // namespace qb
