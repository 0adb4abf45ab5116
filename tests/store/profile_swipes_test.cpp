// SPDX-License-Identifier: GPL-3.0-or-later
// The swipe slots (8: fingers moving left, 9: right) in the profile, its JSON and the store:
// optional keys that a profile which never used them does not write, so that every stored
// list of before reads unchanged and a release that knows eight slots reads what is written
// now; strict when present, like the arrays of the clicks and taps.
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "actions.h"
#include "json_fields.h"
#include "memory_key_value_store.h"
#include "profile.h"
#include "profile_store.h"
#include "swipe.h"

namespace qb {
namespace {

using nlohmann::json;
using Shortcuts = std::vector<std::optional<SavedShortcut>>;
using Codes = std::vector<std::int64_t>;

// Follows one stored profile through decoding, sanitize, encoding and the store, with and without
// swipe members. The JSON tests start from the object that storedProfile returns and add members
// to it, then check the swipe entries and that the eight older slots come out as they went in. The
// store tests repeat this through setters, duplication and reload on an in-memory domain.
const SavedShortcut commandB(11, modifier::command, "⌘B");
// Slots count through all ten entries, while the swipe lists have two of their own: slot 8 is
// index 0 there and slot 9 is index 1.
constexpr int leftSlot = swipeSlot(Swipe::left);
constexpr int rightSlot = swipeSlot(Swipe::right);

// A stored profile as the release before the swipes wrote it, with `extra` members added.
json storedProfile(const json& extra = json::object()) {
    // Already in the shape sanitize gives: eight entries in each list, and the custom code 14 in
    // slot 2 with its shortcut. The tests that expect it back unchanged depend on that.
    json object = json::parse(R"({"id":"0F0F0F0F-1111-4222-8333-444455556666","name":"P",
        "actions":[0,0,14,0,2,0,0,0],
        "shortcuts":[null,null,{"keyCode":11,"flags":1048576,"label":"⌘B"},null,null,null,null,
                     null]})");
    // Members of extra are added, and one with an existing key would replace the stored value.
    object.update(extra);
    return object;
}

TEST(SwipeSlots, NumberAndDefaultActions) {
    EXPECT_EQ(leftSlot, 8);
    EXPECT_EQ(rightSlot, 9);
    // Code 0: what the mouse's own system does, a page turned by hand.
    EXPECT_EQ(swipeAction(action::none, Swipe::right), action::back);
    EXPECT_EQ(swipeAction(action::none, Swipe::left), action::forward);
    // Only code 0 depends on the direction; another code is returned as it is.
    EXPECT_EQ(swipeAction(action::copy, Swipe::left), action::copy);
}

TEST(SwipeJson, AProfileThatNeverUsedThemWritesWhatItAlwaysWrote) {
    WorkProfile profile = profileFromJson(storedProfile());
    profile.sanitize();
    EXPECT_EQ(profile.swipeActions, (Codes{0, 0}));
    EXPECT_EQ(profile.swipeShortcuts, Shortcuts(2));
    // With both swipe actions 0 and no swipe shortcut, the encoder leaves the two keys out
    // altogether, although the profile itself holds lists of two entries.
    EXPECT_EQ(toJson(profile), storedProfile());
}

TEST(SwipeJson, WrittenBesideTheArraysTheReleaseBeforeReads) {
    WorkProfile profile = profileFromJson(storedProfile());
    profile.sanitize();
    // actionEntry gives write access to the entry of a slot and picks the right list by its
    // number, so callers need not know which slots are swipes.
    profile.actionEntry(rightSlot) = action::overview;
    profile.shortcutEntry(leftSlot) = commandB;
    profile.actionEntry(leftSlot) = action::custom;
    const json written = toJson(profile);
    // The eight slots' arrays are as before, and the swipes are two keys of their own.
    json before = written;
    before.erase("swipeActions");
    before.erase("swipeShortcuts");
    EXPECT_EQ(before, storedProfile());
    // Left comes first: 14 is custom in slot 8 and 12 is the overview in slot 9.
    EXPECT_EQ(written.at("swipeActions"), json::parse("[14,12]"));
    EXPECT_EQ(written.at("swipeShortcuts"),
              json::parse(R"([{"keyCode":11,"flags":1048576,"label":"⌘B"},null])"));

    // Goes through text, as a stored list does, and is not sanitized afterwards, so the values
    // below are exactly what was written.
    const WorkProfile read = profileFromJson(json::parse(written.dump()));
    EXPECT_EQ(read.action(leftSlot), action::custom);
    EXPECT_EQ(read.shortcut(leftSlot), commandB);
    EXPECT_EQ(read.action(rightSlot), action::overview);
    EXPECT_EQ(read.action(2), action::custom);
    EXPECT_EQ(read.shortcut(2), commandB);
    // This is the action with code 2 in slot 4, not the right swipe.
    EXPECT_EQ(read.action(4), action::right);
}

struct SwipeDecodeCase {
    std::string name;
    std::string extra; // members added to the stored profile
    // When false, decoding has to throw and the fields below are not looked at.
    bool decodes = true;
    Codes actions{};                        // after sanitize
    std::optional<std::uint16_t> leftKey{}; // the left swipe's shortcut key, after sanitize
};

// GoogleTest prints the parameter with this operator, so a failure shows the case's name.
std::ostream& operator<<(std::ostream& out, const SwipeDecodeCase& c) {
    return out << c.name;
}

class SwipeDecode : public testing::TestWithParam<SwipeDecodeCase> {};

TEST_P(SwipeDecode, IsStrictWhenPresentAndSanitizedToTwoSlots) {
    const SwipeDecodeCase& c = GetParam();
    const json object = storedProfile(json_fields::parse(c.extra));
    if (!c.decodes) {
        // Catches whatever the JSON library or the decoder throws, as long as it derives from
        // std::exception.
        EXPECT_THROW(profileFromJson(object), std::exception);
        return;
    }
    WorkProfile profile = profileFromJson(object);
    profile.sanitize();
    EXPECT_EQ(profile.swipeActions, c.actions);
    const auto left = profile.shortcut(leftSlot);
    // Compares the key code alone; an empty optional on both sides means that the slot has no
    // shortcut.
    EXPECT_EQ(left ? std::optional<std::uint16_t>(left->keyCode()) : std::nullopt, c.leftKey);
    // The clicks and taps are untouched whatever the swipes hold.
    EXPECT_EQ(profile.actions, (Codes{0, 0, 14, 0, 2, 0, 0, 0}));
}

// Decoding and sanitize refuse different things. Key code 70000 does not fit in 16 bits, so
// decoding throws. Key code 200 fits and decodes, but lies beyond 127: sanitize drops the
// shortcut, and the custom action that relied on it becomes 0. Lists of another length are no
// error: [5,6,7] is cut to 5 and 6, and [11] is padded to 11 and 0.
INSTANTIATE_TEST_SUITE_P(
    Objects, SwipeDecode,
    testing::Values(
        SwipeDecodeCase{"Absent", "{}", true, {0, 0}},
        SwipeDecodeCase{"ActionsOnly", R"({"swipeActions":[11]})", true, {11, 0}},
        SwipeDecodeCase{
            "LongerListsCut", R"({"swipeActions":[5,6,7],"swipeShortcuts":[]})", true, {5, 6}},
        SwipeDecodeCase{"CustomWithItsShortcut",
                        R"({"swipeActions":[14,0],"swipeShortcuts":[{"keyCode":3,"flags":0,
                            "label":"F"},null]})",
                        true,
                        {14, 0},
                        3},
        SwipeDecodeCase{
            "CustomWithoutAShortcutIsRepaired", R"({"swipeActions":[14,14]})", true, {0, 0}},
        SwipeDecodeCase{"CodesOutsideTheCatalogue", R"({"swipeActions":[15,-1]})", true, {0, 0}},
        SwipeDecodeCase{"AnInvalidShortcutIsDropped",
                        R"({"swipeActions":[14,0],"swipeShortcuts":[{"keyCode":200,"flags":0,
                            "label":"far"}]})",
                        true,
                        {0, 0}},
        SwipeDecodeCase{"ActionsNotAnArray", R"({"swipeActions":3})", false},
        SwipeDecodeCase{"ActionNull", R"({"swipeActions":[null]})", false},
        SwipeDecodeCase{"ActionFraction", R"({"swipeActions":[1.5]})", false},
        SwipeDecodeCase{"ShortcutsNotAnArray", R"({"swipeShortcuts":{}})", false},
        SwipeDecodeCase{"ShortcutFailing",
                        R"({"swipeShortcuts":[{"keyCode":70000,"flags":0,"label":"x"}]})", false}),
    [](const auto& param) { return param.param.name; });

class SwipeStore : public testing::Test {
protected:
    unit::MemoryKeyValueStore defaults;
};

TEST_F(SwipeStore, SetsRecordsDuplicatesAndReloadsTheSwipeSlots) {
    ProfileStore store(defaults, "Default");
    store.setAction(action::back, rightSlot);
    store.setShortcut(commandB, leftSlot);
    EXPECT_EQ(store.current().action(rightSlot), action::back);
    EXPECT_EQ(store.current().action(leftSlot), action::custom);
    EXPECT_EQ(store.current().shortcut(leftSlot), commandB);
    // Beyond the swipes there is no slot.
    store.setAction(action::back, gestureSlotCount);
    // Reading a slot that does not exist gives none and does not throw.
    EXPECT_EQ(store.current().action(gestureSlotCount), action::none);

    store.add("Copy", true);
    EXPECT_EQ(store.current().action(rightSlot), action::back);
    EXPECT_EQ(store.current().shortcut(leftSlot), commandB);
    // Changes the copy, which add made active; the original must keep its own swipe list.
    store.setAction(action::none, rightSlot);
    EXPECT_EQ(store.profiles().front().action(rightSlot), action::back) << "copies are apart";

    // Starts with empty swipes even though the active profile has a shortcut for the left one.
    store.add("Empty", false);
    EXPECT_EQ(store.current().swipeActions, (Codes{0, 0}));
    EXPECT_EQ(store.current().swipeShortcuts, Shortcuts(2));

    const ProfileStore reloaded(defaults, "Default");
    ASSERT_EQ(reloaded.profiles().size(), 3U);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(reloaded.profiles()[i].swipeActions, store.profiles()[i].swipeActions);
        EXPECT_EQ(reloaded.profiles()[i].swipeShortcuts, store.profiles()[i].swipeShortcuts);
    }
}

TEST_F(SwipeStore, AListOfBeforeLoadsUnchangedAndIsWrittenBackTheSame) {
    const std::string before = "[" + storedProfile().dump() + "]";
    defaults.writeBytes(storeKey::profiles, before);
    const ProfileStore store(defaults, "Default");
    EXPECT_EQ(store.current().action(2), action::custom);
    EXPECT_EQ(store.current().swipeActions, (Codes{0, 0}));
    // Compared as parsed JSON, so spacing and the order of the keys do not matter. The constructor
    // has written the list back by now, and an added swipe key would show here.
    EXPECT_EQ(json::parse(*defaults.readBytes(storeKey::profiles)), json::parse(before));
}

} // namespace
} // namespace qb
