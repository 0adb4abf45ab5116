// SPDX-License-Identifier: GPL-3.0-or-later
// A switch kept in the settings as text: what QSettings writes for a bool ("true", "false"),
// what the program writes ("1", "0") and what people type into the file by hand.
#pragma once

#include <optional>
#include <string_view>

namespace qb {

// On for "true", "1", "yes", "on"; off for "false", "0", "no", "off", in any letter case and
// with blanks around; nothing for anything else, where the caller's default holds.
std::optional<bool> storedBoolean(std::string_view text);

} // namespace qb
