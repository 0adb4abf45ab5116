// SPDX-License-Identifier: GPL-3.0-or-later
#include "profile.h"

#include <cstddef>
#include <stdexcept>
#include <utility>

#include <nlohmann/json.hpp>

#include "actions.h"
#include "json_fields.h"
#include "profile_applications.h"

namespace qb {

WorkProfile::WorkProfile(std::string profileName, std::vector<std::int64_t> actionCodes,
                         std::vector<std::optional<SavedShortcut>> savedShortcuts)
    : id(Uuid::random()), name(std::move(profileName)), actions(std::move(actionCodes)),
      shortcuts(std::move(savedShortcuts)) {}

void WorkProfile::sanitize() {
    constexpr auto slots = static_cast<std::size_t>(slotCount);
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

nlohmann::json toJson(const WorkProfile& profile) {
    auto shortcuts = nlohmann::json::array();
    for (const auto& shortcut : profile.shortcuts) {
        shortcuts.push_back(shortcut ? toJson(*shortcut) : nlohmann::json(nullptr));
    }
    auto object = nlohmann::json{{"id", profile.id.text()},
                                 {"name", profile.name},
                                 {"actions", profile.actions},
                                 {"shortcuts", std::move(shortcuts)}};
    writeApplications(object, profile);
    return object;
}

WorkProfile profileFromJson(const nlohmann::json& object) {
    using namespace json_fields;

    const auto id = Uuid::parse(text(member(object, "id"), "id"));
    if (!id) {
        throw std::invalid_argument("id: not a UUID");
    }
    auto name = text(member(object, "name"), "name");

    const auto& storedActions = member(object, "actions");
    if (!storedActions.is_array()) {
        throw std::invalid_argument("actions: not an array");
    }
    std::vector<std::int64_t> actions;
    actions.reserve(storedActions.size());
    for (const auto& code : storedActions) {
        actions.push_back(signedInteger(code, "actions"));
    }

    const auto& storedShortcuts = member(object, "shortcuts");
    if (!storedShortcuts.is_array()) {
        throw std::invalid_argument("shortcuts: not an array");
    }
    std::vector<std::optional<SavedShortcut>> shortcuts;
    shortcuts.reserve(storedShortcuts.size());
    for (const auto& shortcut : storedShortcuts) {
        if (shortcut.is_null()) {
            shortcuts.emplace_back(std::nullopt);
        } else {
            shortcuts.emplace_back(shortcutFromJson(shortcut));
        }
    }

    WorkProfile profile(std::move(name), std::move(actions), std::move(shortcuts));
    profile.id = *id;
    profile.applications = applicationsFromJson(object);
    return profile;
}

} // namespace qb
