// SPDX-License-Identifier: GPL-3.0-or-later
// A work profile: a name and, for each gesture slot, an action code and an optional recorded
// shortcut. Slots 0-3 are clicks with 1-4 resting fingers, 4-7 taps of 1-4, 8 and 9 swipes of
// two fingers moving left and right.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "shortcut.h"
#include "uuid.h"

namespace qb {

// The click and tap slots: the entries of `actions` and `shortcuts`, and of the JSON's arrays
// of those names.
inline constexpr int slotCount = 8;
inline constexpr int tapSlotBase = 4;
// The swipe slots: the entries of `swipeActions` and `swipeShortcuts`, kept under JSON keys of
// their own that are written only when a swipe slot holds something. So every profile stored
// before the swipes existed reads as it always did, and a release that knows only the eight
// slots reads a profile written now with its clicks and taps intact.
inline constexpr int swipeSlotBase = 8;
inline constexpr int swipeSlotCount = 2;
// Every gesture slot.
inline constexpr int gestureSlotCount = swipeSlotBase + swipeSlotCount;

struct WorkProfile {
    Uuid id;
    std::string name;
    std::vector<std::int64_t> actions;
    std::vector<std::optional<SavedShortcut>> shortcuts;
    std::vector<std::int64_t> swipeActions; // slots 8 and 9
    std::vector<std::optional<SavedShortcut>> swipeShortcuts;
    // Applications this profile is bound to (profile_applications.h); usually empty.
    std::vector<std::string> applications;

    // A fresh random id; the lists are stored exactly as passed (not sanitized), the swipe
    // slots hold 0 and no shortcut.
    explicit WorkProfile(std::string name,
                         std::vector<std::int64_t> actions = std::vector<std::int64_t>(slotCount,
                                                                                       0),
                         std::vector<std::optional<SavedShortcut>> shortcuts =
                             std::vector<std::optional<SavedShortcut>>(slotCount));

    // Eight actions and eight shortcut entries, two of each for the swipes; invalid shortcuts
    // removed; actions outside 0-14, and 14 without a shortcut, become 0. Idempotent; id and
    // name untouched.
    void sanitize();

    // The action code and the shortcut of any gesture slot (0-9); 0 and none for a slot the
    // lists hold no entry for.
    [[nodiscard]] std::int64_t action(int slot) const;
    [[nodiscard]] std::optional<SavedShortcut> shortcut(int slot) const;
    // The entries of a slot of a sanitized profile, to change them. The slot must be 0-9.
    std::int64_t& actionEntry(int slot);
    std::optional<SavedShortcut>& shortcutEntry(int slot);
};

[[nodiscard]] constexpr bool isGestureSlot(std::int64_t slot) {
    return slot >= 0 && slot < gestureSlotCount;
}

// {"id":"<UPPER-CASE UUID>","name":...,"actions":[...],"shortcuts":[obj|null,...]}, plus
// "applications":[...] only when the profile is bound to any, and "swipeActions":[...] with
// "swipeShortcuts":[obj|null,...] only when a swipe slot holds something. Decoding is strict
// and does not sanitize; it throws on a missing key, a wrong type or a bad element.
nlohmann::json toJson(const WorkProfile& profile);
WorkProfile profileFromJson(const nlohmann::json& object);

} // namespace qb
