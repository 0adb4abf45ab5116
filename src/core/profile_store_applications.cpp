// SPDX-License-Identifier: GPL-3.0-or-later
// The store's operations on profiles bound to applications.
#include <algorithm>

#include "profile_store.h"

namespace qb {

// Switches profiles for the application in front and edits the bindings. This method changes only
// activeID_ and chosen_, while bind and unbind change the profiles, drop the cached JSON and save.
// The chosen id is copied first because chosenID() returns a reference to a member assigned below.
// chosen_ stays set only while the two ids differ.
void ProfileStore::activateForApplication(const std::optional<Uuid>& id) {
    const Uuid chosen = chosenID();
    const Uuid wanted = id.value_or(chosen);
    const bool known = std::any_of(profiles_.begin(), profiles_.end(),
                                   [&](const auto& profile) { return profile.id == wanted; });
    if (!known) {
        return;
    }
    activeID_ = wanted;
    if (wanted == chosen) {
        chosen_.reset();
    } else {
        chosen_ = chosen;
    }
}

void ProfileStore::bind(const std::string& application, const Uuid& profile) {
    const auto target =
        std::find_if(profiles_.begin(), profiles_.end(),
                     [&](const auto& candidate) { return candidate.id == profile; });
    if (application.empty() || target == profiles_.end()) {
        return;
    }
    // The target is cleared too, so binding again leaves one entry, not two.
    for (auto& other : profiles_) {
        std::erase(other.applications, application);
    }
    target->applications.push_back(application);
    // Bindings change profiles other than the active one: every cached JSON text may be stale.
    encoded_.clear();
    save();
}

void ProfileStore::unbind(const std::string& application) {
    bool changed = false;
    for (auto& profile : profiles_) {
        // The erase stands before the || so that it still runs once changed is true.
        changed = std::erase(profile.applications, application) > 0 || changed;
    }
    if (changed) {
        encoded_.clear();
        save();
    }
}

} // namespace qb
