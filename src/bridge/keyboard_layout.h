// SPDX-License-Identifier: GPL-3.0-or-later
// The keyboard layout the desktop applies to the program's virtual keyboard, so that key
// actions press the key that types their letter there (layout_keys.h). The layout is read
// where each session keeps it: the X server's XKB on X11, the desktop's own settings on
// Plasma and GNOME Wayland, /etc/default/keyboard otherwise; it is followed while the program
// runs. Main thread only.
#pragma once

#include <optional>

#include "layout_keys.h"

struct xkb_keymap;

namespace qb {

// Which key types each letter in the keymap's layout `active`. A letter that layout lacks (a
// Cyrillic or Greek layout has none) comes from the first other layout of the keymap that has
// it, where toolkits look for a Latin letter to match shortcuts with, and else from its US
// position, where most applications match Ctrl+C when no layout has a C.
LetterKeys lettersOfKeymap(xkb_keymap* keymap, unsigned active);

// The same for layouts by name, compiled with xkbcommon from the system's XKB data. Nothing when
// XKB cannot compile them (an unknown layout name).
std::optional<LetterKeys> QBLettersOfLayouts(const KeyboardLayouts& layouts);

// The letters of the layout active now. The first call picks the session's source of layouts;
// later calls are cheap and follow layout switches. US positions when nothing can be learned.
LetterKeys QBActiveLetterKeys();

} // namespace qb
