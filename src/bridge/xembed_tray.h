// SPDX-License-Identifier: GPL-3.0-or-later
// Questions about the desktop session: whether an X11 tray runs.
#pragma once

#include <cstdint>
#include <optional>

namespace qb {

// Whether an X11 tray (the freedesktop system tray protocol, XEmbed) runs on $DISPLAY: an
// owner of the _NET_SYSTEM_TRAY_S<screen> selection. False without X11.
bool QBXEmbedTrayPresent();

} // namespace qb
