// SPDX-License-Identifier: GPL-3.0-or-later
// The installed desktop entries (*.desktop over the XDG applications directories) and the
// match of an X11 window's WM_CLASS to one of them, as desktops do it for their task bars.
#pragma once

#include <string>
#include <vector>

namespace qb {

struct DesktopEntry {
    std::string id;             // the desktop file id: path below applications/, '/' as '-'
    std::string name;           // Name[xx]= for the user's language, else Name=
    std::string icon;           // Icon= (a theme name or a path)
    std::string startupWMClass; // StartupWMClass=
    bool listed = true;         // false for NoDisplay=true entries; Hidden=true ones are absent
};

// The entries as they are now, read again only when one of the directories changed. Earlier
// directories win over later ones for the same id, as XDG lays down.
const std::vector<DesktopEntry>& installedDesktopEntries();

// The applications directories searched: $XDG_DATA_HOME, then each of $XDG_DATA_DIRS (with
// their XDG defaults), each with "/applications".
std::vector<std::string> applicationDirectories();

// The locale names a localized key is looked up under, best first, for the user's message
// languages: each of $LANGUAGE, then the first set of $LC_ALL, $LC_MESSAGES and $LANG, each
// expanded as the desktop entry format lays down: "de_AT.UTF-8@euro" gives de_AT@euro,
// de_AT, de@euro, de. "C" and "POSIX" give nothing.
std::vector<std::string> messageLocaleNames();

// Reads the entries of the given directories, names in the first of `locales` that an entry
// translates (for tests; installedDesktopEntries uses messageLocaleNames()).
std::vector<DesktopEntry> readDesktopEntries(const std::vector<std::string>& directories,
                                             const std::vector<std::string>& locales = {});

// The entry a window with this WM_CLASS belongs to: the one whose StartupWMClass is the class
// (or the instance), else the one whose id without ".desktop" equals either, case ignored;
// nullptr when none does.
const DesktopEntry* desktopEntryForWindowClass(const std::vector<DesktopEntry>& entries,
                                               const std::string& instance,
                                               const std::string& windowClass);

} // namespace qb
