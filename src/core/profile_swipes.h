// SPDX-License-Identifier: GPL-3.0-or-later
// The swipe slots in a profile's JSON: "swipeActions" (codes of slots 8 and 9, like "actions")
// and "swipeShortcuts" (their shortcut objects or null, like "shortcuts"). Both are written,
// in full, only when a swipe slot holds a code other than 0 or a shortcut, so the JSON of a
// profile that never touched them is what it always was; a release that knows only eight
// slots ignores them (unknown keys are ignored) and keeps the clicks and taps.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include "profile.h"

namespace qb {

void writeSwipes(nlohmann::json& object, const WorkProfile& profile);
// Takes each key that is present, as stored (not sanitized); an absent key leaves the
// profile's list as it is. Throws std::invalid_argument when a present key is not an array of
// the right elements, as the arrays of the clicks and taps do.
void readSwipes(const nlohmann::json& object, WorkProfile& profile);

} // namespace qb
