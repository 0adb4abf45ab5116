// SPDX-License-Identifier: GPL-3.0-or-later
#include "profile_swipes.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "actions.h"
#include "profile_lists.h"

namespace qb {

namespace {

// Moves the swipe slots between a WorkProfile and its JSON object. writeSwipes adds both keys or
// neither, as holdsSomething decides, while readSwipes takes each key by itself; the array
// conversion is left to profile_lists.
constexpr const char* actionsKey = "swipeActions";
constexpr const char* shortcutsKey = "swipeShortcuts";

// Shortcuts count as well as codes, since ProfileStore::setAction can set a code to none and leave
// the slot's shortcut in place.
bool holdsSomething(const WorkProfile& profile) {
    return std::any_of(profile.swipeActions.begin(), profile.swipeActions.end(),
                       [](std::int64_t code) { return code != action::none; }) ||
           std::any_of(profile.swipeShortcuts.begin(), profile.swipeShortcuts.end(),
                       [](const auto& shortcut) { return shortcut.has_value(); });
}

} // namespace

void writeSwipes(nlohmann::json& object, const WorkProfile& profile) {
    if (!holdsSomething(profile)) {
        return;
    }
    object[actionsKey] = profile.swipeActions;
    object[shortcutsKey] = profile_lists::toJson(profile.swipeShortcuts);
}

void readSwipes(const nlohmann::json& object, WorkProfile& profile) {
    if (!object.is_object()) {
        return;
    }
    if (object.contains(actionsKey)) {
        profile.swipeActions = profile_lists::codes(object, actionsKey);
    }
    // If this list throws, swipeActions may already have been replaced.
    if (object.contains(shortcutsKey)) {
        profile.swipeShortcuts = profile_lists::shortcuts(object, shortcutsKey);
    }
}

} // namespace qb
