// SPDX-License-Identifier: GPL-3.0-or-later
// The results of QBDesktopAction (bridge.h) beyond 0 (done) and -1 (the session offers
// neither an overview nor a show-desktop facility for the request). When a facility fails,
// the next one the session offers is tried; the number is the first failure's when none
// succeeds.
#pragma once

#include <cstdint>

namespace qb::desktopError {

// KDE: KWin's shortcuts are active on kglobalaccel, but invoking one failed (an error reply,
// or no reply within the call's time limit).
inline constexpr std::int32_t kdeShortcutFailed = 1;
// GNOME: Shell is on the session bus, but reading or setting its OverviewActive property
// failed.
inline constexpr std::int32_t gnomeOverviewFailed = 2;
// X11: the window manager supports _NET_SHOWING_DESKTOP, but the request could not be sent
// (the connection to the X server broke).
inline constexpr std::int32_t x11RequestFailed = 3;

} // namespace qb::desktopError
