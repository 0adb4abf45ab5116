// SPDX-License-Identifier: GPL-3.0-or-later
// Questions about the desktop session that the dispatch rule asks.
#pragma once

#include <cstdint>
#include <optional>

namespace qb {

// The process id of the frontmost application. X11: _NET_ACTIVE_WINDOW's _NET_WM_PID, nothing
// when there is no active window or it has no pid. Sessions that tell no one the active window
// (Wayland): a fixed 0, so gestures still run.
std::optional<std::int32_t> QBFrontmostPID();

// Whether an X11 tray (the freedesktop system tray protocol, XEmbed) runs on $DISPLAY: an
// owner of the _NET_SYSTEM_TRAY_S<screen> selection. False without X11.
bool QBXEmbedTrayPresent();

} // namespace qb
