// SPDX-License-Identifier: GPL-3.0-or-later
// A work profile: a name and, for each of the eight gesture slots, an action code and an
// optional recorded shortcut. Slots 0-3 are clicks with 1-4 resting fingers, 4-7 taps of 1-4.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "shortcut.h"
#include "uuid.h"

namespace qb {

inline constexpr int slotCount = 8;
inline constexpr int tapSlotBase = 4;

struct WorkProfile {
    Uuid id;
    std::string name;
    std::vector<std::int64_t> actions;
    std::vector<std::optional<SavedShortcut>> shortcuts;
    // Applications this profile is bound to (profile_applications.h); usually empty.
    std::vector<std::string> applications;

    // A fresh random id; the lists are stored exactly as passed (not sanitized).
    explicit WorkProfile(std::string name,
                         std::vector<std::int64_t> actions = std::vector<std::int64_t>(slotCount,
                                                                                       0),
                         std::vector<std::optional<SavedShortcut>> shortcuts =
                             std::vector<std::optional<SavedShortcut>>(slotCount));

    // Eight actions and eight shortcut entries; invalid shortcuts removed; actions outside 0-14,
    // and 14 without a shortcut, become 0. Idempotent; id and name untouched.
    void sanitize();
};

// {"id":"<UPPER-CASE UUID>","name":...,"actions":[...],"shortcuts":[obj|null,...]}, plus
// "applications":[...] only when the profile is bound to any. Decoding is strict and does not
// sanitize; it throws on a missing key, a wrong type or a bad element.
nlohmann::json toJson(const WorkProfile& profile);
WorkProfile profileFromJson(const nlohmann::json& object);

} // namespace qb
