// SPDX-License-Identifier: GPL-3.0-or-later
#include "profile_store.h"

#include <algorithm>
#include <cstddef>
#include <exception>
#include <iterator>
#include <set>

#include <nlohmann/json.hpp>

#include "actions.h"
#include "json_fields.h"

namespace qb {

namespace {

// The stored list when it can be used as it is: a non-empty JSON array whose every element
// decodes as a profile, with no id twice. Anything else, however damaged or large, gives
// nothing; no exception leaves here.
std::optional<std::vector<WorkProfile>> decodeList(const std::string& bytes) {
    try {
        const auto list = json_fields::parse(bytes);
        if (list.is_discarded() || !list.is_array() || list.empty()) {
            return std::nullopt;
        }
        std::vector<WorkProfile> profiles;
        profiles.reserve(list.size());
        std::set<Uuid> ids;
        for (const auto& element : list) {
            profiles.push_back(profileFromJson(element));
            if (!ids.insert(profiles.back().id).second) {
                return std::nullopt;
            }
        }
        return profiles;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

WorkProfile migrateLegacy(KeyValueStore& defaults, const std::string& name) {
    // The earlier scheme knew the eight click and tap slots.
    std::vector<std::int64_t> actions;
    for (int slot = 0; slot < slotCount; ++slot) {
        actions.push_back(defaults.readInteger(storeKey::legacyPrefix + std::to_string(slot)));
    }
    WorkProfile profile(name, std::move(actions));
    // The legacy scheme had no shortcuts, so this also turns a legacy 14 (custom) into 0.
    profile.sanitize();
    return profile;
}

} // namespace

ProfileStore::ProfileStore(KeyValueStore& defaults, const std::string& defaultName,
                           const StoredNameLimit& limitName)
    : defaults_(defaults) {
    const auto bytes = defaults_.readBytes(storeKey::profiles);
    auto stored = bytes ? decodeList(*bytes) : std::nullopt;
    if (stored) {
        profiles_ = std::move(*stored);
        for (auto& profile : profiles_) {
            profile.sanitize();
            if (limitName) {
                profile.name = limitName(profile.name);
            }
        }
    } else {
        // The migrated list is about to replace whatever the key holds. Bytes that could not
        // be read may still be the user's profiles, damaged by a crash or written by another
        // version: save() keeps them under a key of their own before it overwrites the list.
        // Empty bytes hold nothing to keep. A list key that holds text instead of bytes (a
        // hand edit, or a settings line cut short so it no longer reads as bytes) is kept the
        // same way, and so is one that reads back as neither (in the INI file a line with
        // commas and no opening quote is a list of strings): then as it is written.
        auto kept = bytes ? bytes : defaults_.readText(storeKey::profiles);
        if (!kept) {
            kept = defaults_.readAsWritten(storeKey::profiles);
        }
        if (kept && !kept->empty()) {
            unreadable_ = *kept;
        }
        profiles_.push_back(migrateLegacy(defaults_, defaultName));
    }

    const auto storedActive = defaults_.readText(storeKey::active);
    const auto wanted = storedActive ? Uuid::parse(*storedActive) : std::nullopt;
    const auto chosen = std::find_if(profiles_.begin(), profiles_.end(), [&](const auto& profile) {
        return wanted && profile.id == *wanted;
    });
    activeID_ = chosen != profiles_.end() ? chosen->id : profiles_.front().id;

    save();
}

std::string unreadableCopyKey(int n) {
    return n <= 1 ? std::string(storeKey::unreadable)
                  : std::string(storeKey::unreadable) + "." + std::to_string(n);
}

bool ProfileStore::keepUnreadable() {
    if (!unreadable_) {
        return true;
    }
    if (copiesFull_) {
        return false;
    }
    // The first key that is free or already holds these very bytes (the same damage seen
    // again, say after a start whose list write failed): an earlier, different copy may be the
    // only trace of profiles the user had.
    for (int n = 1; n <= unreadableCopiesLimit; ++n) {
        const auto key = unreadableCopyKey(n);
        auto held = defaults_.readBytes(key);
        if (!held) {
            held = defaults_.readAsWritten(key);
        }
        if (held && *held != *unreadable_) {
            continue;
        }
        if (!held && !defaults_.writeBytes(key, *unreadable_)) {
            return false;
        }
        unreadable_.reset();
        return true;
    }
    copiesFull_ = true;
    return false;
}

WorkProfile ProfileStore::current() const {
    const auto found = std::find_if(profiles_.begin(), profiles_.end(),
                                    [&](const auto& profile) { return profile.id == activeID_; });
    return *found;
}

WorkProfile& ProfileStore::active() {
    const auto found = std::find_if(profiles_.begin(), profiles_.end(),
                                    [&](const auto& profile) { return profile.id == activeID_; });
    const auto index = static_cast<std::size_t>(found - profiles_.begin());
    if (index < encoded_.size()) {
        encoded_[index].reset();
    }
    return *found;
}

std::optional<std::string> ProfileStore::encodeList() {
    encoded_.resize(profiles_.size());
    std::size_t length = 2;
    for (std::size_t i = 0; i < profiles_.size(); ++i) {
        if (!encoded_[i]) {
            try {
                encoded_[i] = toJson(profiles_[i]).dump();
            } catch (const std::exception&) {
                // dump() refuses text that is not UTF-8; the stored list then stays as it was.
                return std::nullopt;
            }
        }
        length += encoded_[i]->size() + 1;
    }
    // The same text as dumping the whole array at once: "[" elements joined by "," "]".
    std::string list;
    list.reserve(length);
    list += '[';
    for (std::size_t i = 0; i < encoded_.size(); ++i) {
        if (i != 0) {
            list += ',';
        }
        list += *encoded_[i];
    }
    list += ']';
    return list;
}

void ProfileStore::save() {
    const auto bytes = encodeList();
    // The list key is only overwritten once an unreadable list it held is safe elsewhere; if
    // that copy failed before, it is tried again here with every change. The list and the
    // active id go out in one write: a large list is then rewritten once per change, not twice.
    if (bytes && keepUnreadable()) {
        defaults_.writeTogether(
            {{storeKey::profiles, *bytes, StoredValueWrite::Kind::bytes},
             {storeKey::active, chosenID().text(), StoredValueWrite::Kind::text}});
    } else {
        defaults_.writeText(storeKey::active, chosenID().text());
    }
}

void ProfileStore::select(const Uuid& id) {
    const bool known = std::any_of(profiles_.begin(), profiles_.end(),
                                   [&](const auto& profile) { return profile.id == id; });
    if (!known) {
        return;
    }
    chosen_.reset();
    activeID_ = id;
    save();
}

void ProfileStore::setAction(std::int64_t code, std::int64_t slot) {
    if (!isGestureSlot(slot) || code < action::none || code >= action::count) {
        return;
    }
    active().actionEntry(static_cast<int>(slot)) = code;
    save();
}

void ProfileStore::setShortcut(const SavedShortcut& shortcut, std::int64_t slot) {
    if (!isGestureSlot(slot) || !shortcut.isValid()) {
        return;
    }
    auto& profile = active();
    profile.shortcutEntry(static_cast<int>(slot)) = shortcut;
    profile.actionEntry(static_cast<int>(slot)) = action::custom;
    save();
}

void ProfileStore::add(const std::string& name, bool duplicate) {
    WorkProfile profile(name);
    if (duplicate) {
        const auto& source = active();
        profile.actions = source.actions;
        profile.shortcuts = source.shortcuts;
        profile.swipeActions = source.swipeActions;
        profile.swipeShortcuts = source.swipeShortcuts;
    }
    // Ids are random; a repeat is practically impossible, but the list's uniqueness is what
    // the next start relies on to read it at all, so it costs nothing to be sure.
    const auto taken = [&](const Uuid& id) {
        return std::any_of(profiles_.begin(), profiles_.end(),
                           [&](const auto& other) { return other.id == id; });
    };
    while (taken(profile.id)) {
        profile.id = Uuid::random();
    }
    chosen_.reset();
    activeID_ = profile.id;
    profiles_.push_back(std::move(profile));
    save();
}

void ProfileStore::rename(const std::string& name) {
    active().name = name;
    save();
}

bool ProfileStore::remove(const Uuid& id) {
    const auto found = std::find_if(profiles_.begin(), profiles_.end(),
                                    [&](const auto& profile) { return profile.id == id; });
    if (found == profiles_.end() || profiles_.size() < 2) {
        return false;
    }
    const auto next = std::next(found) != profiles_.end() ? std::next(found) : std::prev(found);
    if (chosen_ && found->id == activeID_) {
        // The profile in use for an application goes: the user's choice is back.
        activeID_ = *chosen_;
        chosen_.reset();
    } else if (chosen_ && found->id == *chosen_) {
        chosen_ = next->id;
        if (*chosen_ == activeID_) {
            chosen_.reset();
        }
    } else if (found->id == activeID_) {
        activeID_ = next->id;
    }
    // The cached JSON texts go by position: the removed profile's goes with it.
    const auto index = static_cast<std::size_t>(found - profiles_.begin());
    if (index < encoded_.size()) {
        encoded_.erase(encoded_.begin() + static_cast<std::ptrdiff_t>(index));
    }
    profiles_.erase(found);
    save();
    return true;
}

} // namespace qb
