// SPDX-License-Identifier: GPL-3.0-or-later
#include "profile.h"

#include <cstddef>
#include <stdexcept>
#include <utility>

#include <nlohmann/json.hpp>

#include "actions.h"
#include "json_fields.h"
#include "profile_applications.h"
#include "profile_lists.h"
#include "profile_swipes.h"

namespace qb {

WorkProfile::WorkProfile(std::string profileName, std::vector<std::int64_t> actionCodes,
                         std::vector<std::optional<SavedShortcut>> savedShortcuts)
    : id(Uuid::random()), name(std::move(profileName)), actions(std::move(actionCodes)),
      shortcuts(std::move(savedShortcuts)),
      swipeActions(static_cast<std::size_t>(swipeSlotCount), action::none),
      swipeShortcuts(static_cast<std::size_t>(swipeSlotCount)) {}

namespace {

void sanitizeSlots(std::vector<std::int64_t>& actions,
                   std::vector<std::optional<SavedShortcut>>& shortcuts, int count) {
    const auto slots = static_cast<std::size_t>(count);
    actions.resize(slots, action::none);
    shortcuts.resize(slots);
    for (std::size_t slot = 0; slot < slots; ++slot) {
        auto& shortcut = shortcuts[slot];
        if (shortcut && !shortcut->isValid()) {
            shortcut.reset();
        }
        // Checked after the shortcut, so a custom slot whose shortcut was just dropped does not
        // keep pointing at nothing.
        auto& code = actions[slot];
        if (code < action::none || code >= action::count || (code == action::custom && !shortcut)) {
            code = action::none;
        }
    }
}

// The list a slot's entry is in, and its index there.
template <class Profile> auto& actionList(Profile& profile, int slot) {
    return slot < swipeSlotBase ? profile.actions : profile.swipeActions;
}
template <class Profile> auto& shortcutList(Profile& profile, int slot) {
    return slot < swipeSlotBase ? profile.shortcuts : profile.swipeShortcuts;
}
std::size_t indexInList(int slot) {
    return static_cast<std::size_t>(slot < swipeSlotBase ? slot : slot - swipeSlotBase);
}

} // namespace

void WorkProfile::sanitize() {
    sanitizeSlots(actions, shortcuts, slotCount);
    sanitizeSlots(swipeActions, swipeShortcuts, swipeSlotCount);
}

std::int64_t WorkProfile::action(int slot) const {
    if (!isGestureSlot(slot)) {
        return action::none;
    }
    const auto& list = actionList(*this, slot);
    const std::size_t index = indexInList(slot);
    return index < list.size() ? list[index] : action::none;
}

std::optional<SavedShortcut> WorkProfile::shortcut(int slot) const {
    if (!isGestureSlot(slot)) {
        return std::nullopt;
    }
    const auto& list = shortcutList(*this, slot);
    const std::size_t index = indexInList(slot);
    return index < list.size() ? list[index] : std::nullopt;
}

std::int64_t& WorkProfile::actionEntry(int slot) {
    return actionList(*this, slot).at(indexInList(slot));
}

std::optional<SavedShortcut>& WorkProfile::shortcutEntry(int slot) {
    return shortcutList(*this, slot).at(indexInList(slot));
}

nlohmann::json toJson(const WorkProfile& profile) {
    auto object = nlohmann::json{{"id", profile.id.text()},
                                 {"name", profile.name},
                                 {"actions", profile.actions},
                                 {"shortcuts", profile_lists::toJson(profile.shortcuts)}};
    writeApplications(object, profile);
    writeSwipes(object, profile);
    return object;
}

WorkProfile profileFromJson(const nlohmann::json& object) {
    using namespace json_fields;

    const auto id = Uuid::parse(text(member(object, "id"), "id"));
    if (!id) {
        throw std::invalid_argument("id: not a UUID");
    }
    auto name = text(member(object, "name"), "name");
    auto actions = profile_lists::codes(object, "actions");
    auto shortcuts = profile_lists::shortcuts(object, "shortcuts");

    WorkProfile profile(std::move(name), std::move(actions), std::move(shortcuts));
    profile.id = *id;
    profile.applications = applicationsFromJson(object);
    readSwipes(object, profile);
    return profile;
}

} // namespace qb
