// SPDX-License-Identifier: GPL-3.0-or-later
// The GNOME Shell extension that reports the focused window on GNOME Wayland
// (resources/gnome-shell; focus_tracker.h): whether this session's shell has it on, and
// switching it on, through GNOME Shell's own org.gnome.Shell.Extensions interface (what the
// Extensions application and gnome-extensions use). Main thread; short blocking calls, for a
// dialog the user opened.
#pragma once

#include <string>

namespace qb {

// The extension for GNOME 45 and later, and the one for GNOME 43 and 44: each shell loads the
// one made for it and reports the other as out of date or in error.
inline constexpr char focusExtensionUuid[] = "quillbrook-focus@quillbrook.github.io";
inline constexpr char legacyFocusExtensionUuid[] = "quillbrook-focus-legacy@quillbrook.github.io";

struct FocusExtensionState {
    enum class Kind {
        notNeeded, // not GNOME on Wayland: the frontmost application is known without it
        notFound,  // this shell has not loaded either (installed after it started, or not at all)
        off,       // loaded, switched off
        on,
    };
    Kind kind = Kind::notNeeded;
    std::string uuid; // the one this shell loads, when found
};

FocusExtensionState QBFocusExtensionState();
// Asks GNOME Shell to switch the extension `uuid` on; true when it says it did.
bool QBEnableFocusExtension(const std::string& uuid);

} // namespace qb
