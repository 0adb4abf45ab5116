// SPDX-License-Identifier: GPL-3.0-or-later
// The two kinds of list a profile's JSON keeps per slot: action codes, and shortcut objects or
// null. Shared by the click and tap arrays and the swipes' arrays.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "shortcut.h"

namespace qb::profile_lists {

using Codes = std::vector<std::int64_t>;
using Shortcuts = std::vector<std::optional<SavedShortcut>>;

// The member `key` of `object` as a list; throws std::invalid_argument when it is missing, not
// an array, or holds an element of the wrong kind.
Codes codes(const nlohmann::json& object, const char* key);
Shortcuts shortcuts(const nlohmann::json& object, const char* key);

nlohmann::json toJson(const Shortcuts& shortcuts);

} // namespace qb::profile_lists
