// SPDX-License-Identifier: GPL-3.0-or-later
// A recorded shortcut as Linux desktops write shortcuts ("Ctrl+Alt+T", "Super+E"), for the
// window and the live line. The stored label keeps its own form ("⌃⌥T"): it is part of the
// profile's JSON, which other versions of the program read.
#pragma once

#include <QString>

#include "shortcut.h"

namespace qb {

QString shortcutDisplayText(const SavedShortcut& shortcut);

} // namespace qb
