// SPDX-License-Identifier: GPL-3.0-or-later
// What the fuzz targets over stored JSON and over the profile store check alike.
#pragma once

#include <algorithm>
#include <cstddef>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "actions.h"
#include "fuzz_check.h"
#include "json_fields.h"
#include "profile_store.h"
#include "uuid.h"

namespace qb::fuzz {

// `bytes` decoded as stored JSON is read: with the store's parser, which takes whole numbers
// written as floats for integers, and which must accept exactly the JSON that nlohmann's own
// parser does. Nothing when the bytes are not JSON or `decode` refuses them with one of the
// documented exception types.
template <class Decode>
auto decodeStored(const std::string& bytes, Decode decode)
    -> std::optional<decltype(decode(std::declval<const nlohmann::json&>()))> {
    const auto parsed = qb::json_fields::parse(bytes);
    QB_FUZZ_CHECK(
        parsed.is_discarded() ==
            nlohmann::json::parse(bytes, nullptr, /*allow_exceptions=*/false).is_discarded(),
        "the store's parser accepts the same JSON as nlohmann's");
    if (parsed.is_discarded()) {
        return std::nullopt;
    }
    try {
        return decode(parsed);
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    } catch (const std::invalid_argument&) {
        return std::nullopt;
    }
}

// The store's invariants: profiles not empty, unique ids, eight codes in 0-14 and eight
// shortcut entries each (two of each for the swipes), a valid shortcut behind every code 14,
// activeID names one profile and the current profile is that one.
inline void checkStoreInvariants(const qb::ProfileStore& store) {
    const auto& profiles = store.profiles();
    QB_FUZZ_CHECK(!profiles.empty(), "profiles not empty");
    std::set<qb::Uuid> ids;
    for (const auto& profile : profiles) {
        QB_FUZZ_CHECK(ids.insert(profile.id).second, "unique ids");
        QB_FUZZ_CHECK(profile.actions.size() == qb::slotCount, "eight codes");
        QB_FUZZ_CHECK(profile.shortcuts.size() == qb::slotCount, "eight shortcut entries");
        QB_FUZZ_CHECK(profile.swipeActions.size() == qb::swipeSlotCount &&
                          profile.swipeShortcuts.size() == qb::swipeSlotCount,
                      "two codes and two shortcut entries for the swipes");
        for (int slot = 0; slot < qb::gestureSlotCount; ++slot) {
            const auto code = profile.action(slot);
            QB_FUZZ_CHECK(code >= qb::action::none && code < qb::action::count, "code 0-14");
            const auto shortcut = profile.shortcut(slot);
            QB_FUZZ_CHECK(code != qb::action::custom || (shortcut && shortcut->isValid()),
                          "a valid shortcut behind every code 14");
        }
    }
    const auto named = std::count_if(profiles.begin(), profiles.end(), [&](const auto& profile) {
        return profile.id == store.activeID();
    });
    QB_FUZZ_CHECK(named == 1, "activeID names one profile");
    QB_FUZZ_CHECK(store.current().id == store.activeID(), "current is the active profile");
}

// Whether the store uses the stored list `list`: read independently of the store, it is an
// array with one element per profile, in order, with the same ids, and names that `asRead`
// (what the program does to a stored name) makes into the profiles' names.
template <class AsRead>
bool usesStoredList(const qb::ProfileStore& store, const std::string& list, AsRead asRead) {
    const auto parsed = qb::json_fields::parse(list);
    if (!parsed.is_array() || parsed.size() != store.profiles().size()) {
        return false;
    }
    for (std::size_t i = 0; i < parsed.size(); ++i) {
        const auto& element = parsed[i];
        const auto& profile = store.profiles()[i];
        if (!element.is_object() || !element.contains("id") || !element["id"].is_string() ||
            !element.contains("name") || !element["name"].is_string()) {
            return false;
        }
        const auto id = qb::Uuid::parse(element["id"].get<std::string>());
        if (!id || *id != profile.id ||
            asRead(element["name"].get<std::string>()) != profile.name) {
            return false;
        }
    }
    return true;
}

} // namespace qb::fuzz
