// SPDX-License-Identifier: GPL-3.0-or-later
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "json_fields.h"
#include "profile.h"

namespace {

using nlohmann::json;
using qb::SavedShortcut;
using qb::WorkProfile;
using Shortcuts = std::vector<std::optional<SavedShortcut>>;
using Actions = std::vector<std::int64_t>;

// Checks a work profile by itself, without a store: what its constructor keeps, what sanitize
// changes and how the JSON functions carry it. Decoding and repair are separate steps. Decoding is
// strict about types and required keys but keeps odd codes and list lengths, and sanitize then
// brings the lists to eight entries with usable values. Tables of named cases drive both steps.
const SavedShortcut commandB(11, qb::modifier::command, "⌘B");
// Can be built, encoded and decoded like any other shortcut; sanitize is the step that drops it.
const auto badKey = SavedShortcut(200, 0, "far"); // key code beyond 127
// Only the empty label makes this one invalid, as key code 11 is in range.
const auto noLabel = SavedShortcut(11, 0, "");
const Shortcuts eightEmpty(8);
const Actions eightZeros(8, 0);

// The slot must be below size, because the index is not checked. The case with ten entries passes
// its size for that reason.
Shortcuts withShortcut(std::size_t slot, const SavedShortcut& shortcut, std::size_t size = 8) {
    Shortcuts shortcuts(size);
    shortcuts[slot] = shortcut;
    return shortcuts;
}

TEST(WorkProfile, ConstructorDefaultsAndFreshIds) {
    const WorkProfile a("Default");
    const WorkProfile b("Default");
    // Without arguments both lists already have the full eight entries, so a new profile needs no
    // sanitize.
    EXPECT_EQ(a.actions, eightZeros);
    EXPECT_EQ(a.shortcuts, eightEmpty);
    EXPECT_NE(a.id, b.id);
    // Lists are kept exactly as passed.
    const WorkProfile odd("x", {99, -1}, Shortcuts{badKey});
    EXPECT_EQ(odd.actions, (Actions{99, -1}));
    EXPECT_EQ(odd.shortcuts, Shortcuts{badKey});
}

// A profile's two lists before and after sanitize. The id and the name are not part of a case,
// since the test expects both to stay the same.
struct SanitizeCase {
    std::string name;
    Actions actions;
    Shortcuts shortcuts;
    Actions expectedActions;
    Shortcuts expectedShortcuts;
};

// Prints the case's name in place of the raw bytes of the object.
void PrintTo(const SanitizeCase& c, std::ostream* os) {
    *os << c.name;
}

class SanitizeTest : public ::testing::TestWithParam<SanitizeCase> {};

TEST_P(SanitizeTest, GivesTheCanonicalShapeAndIsIdempotent) {
    const auto& c = GetParam();
    // The blanks show that sanitize repairs the lists only and does not trim the name.
    WorkProfile profile("  name with blanks  ", c.actions, c.shortcuts);
    const auto id = profile.id;
    profile.sanitize();
    EXPECT_EQ(profile.actions, c.expectedActions);
    EXPECT_EQ(profile.shortcuts, c.expectedShortcuts);
    EXPECT_EQ(profile.id, id);
    EXPECT_EQ(profile.name, "  name with blanks  ");

    // A second pass must change nothing. A stored profile is sanitized on every load, so otherwise
    // it could drift from one start to the next.
    WorkProfile again = profile;
    again.sanitize();
    EXPECT_EQ(again.actions, profile.actions);
    EXPECT_EQ(again.shortcuts, profile.shortcuts);
}

// The ends of the range a stored code can have. Both lie outside the catalogue and must become 0.
constexpr auto int64Max = std::numeric_limits<std::int64_t>::max();
constexpr auto int64Min = std::numeric_limits<std::int64_t>::min();

// The lists are cut or padded to eight, and bad entries are emptied where they stand, so the other
// slots do not move. In LongListsCut the only shortcut sits at index 9 and goes with the cut. A
// custom action lives only as long as its shortcut: with 14 in slots 0 and 1 and a shortcut in
// slot 0 alone, the result is 14 and 0. The flags 0x110000 are the command flag 0x100000 plus one
// bit more, and that one bit makes the whole shortcut invalid.
INSTANTIATE_TEST_SUITE_P(Profiles, SanitizeTest,
                         ::testing::Values(
                             SanitizeCase{
                                 "ShortListsPadded", {3}, {}, {3, 0, 0, 0, 0, 0, 0, 0}, eightEmpty},
                             SanitizeCase{"LongListsCut",
                                          {1, 2, 3, 4, 5, 6, 7, 8, 9, 10},
                                          withShortcut(9, commandB, 10),
                                          {1, 2, 3, 4, 5, 6, 7, 8},
                                          eightEmpty},
                             SanitizeCase{"CodesOutsideCatalogue",
                                          {15, -1, int64Max, int64Min, 0, 13, 12, 1},
                                          eightEmpty,
                                          {0, 0, 0, 0, 0, 13, 12, 1},
                                          eightEmpty},
                             SanitizeCase{"CustomNeedsAShortcut",
                                          {14, 14, 0, 0, 0, 0, 0, 0},
                                          withShortcut(0, commandB),
                                          {14, 0, 0, 0, 0, 0, 0, 0},
                                          withShortcut(0, commandB)},
                             SanitizeCase{"CustomWithInvalidShortcutLosesBoth",
                                          {0, 0, 14, 0, 0, 0, 0, 14},
                                          [] {
                                              // Two different faults under two custom actions: a
                                              // key code out of range in slot 2 and an empty label
                                              // in slot 7.
                                              auto s = withShortcut(2, badKey);
                                              s[7] = noLabel;
                                              return s;
                                          }(),
                                          eightZeros,
                                          eightEmpty},
                             SanitizeCase{"ValidShortcutStaysUnderAnotherAction",
                                          {5, 0, 0, 0, 0, 0, 0, 0},
                                          withShortcut(0, commandB),
                                          {5, 0, 0, 0, 0, 0, 0, 0},
                                          withShortcut(0, commandB)},
                             SanitizeCase{"ForeignFlagBitsMakeAShortcutInvalid",
                                          {14},
                                          Shortcuts{SavedShortcut::fromStored(11, 0x110000, "⌘B")},
                                          eightZeros,
                                          eightEmpty},
                             SanitizeCase{"EmptyLists", {}, {}, eightZeros, eightEmpty}),
                         [](const auto& param) { return param.param.name; });

TEST(WorkProfileJson, EncodesTheDocumentedObject) {
    WorkProfile profile("Default", {0, 0, 14, 0, 0, 0, 0, 0}, withShortcut(2, commandB));
    // The constructor gives a random id, so a fixed one is set for the comparison. It is parsed
    // from lower case and must be written in upper case.
    profile.id = *qb::Uuid::parse("0f0f0f0f-1111-4222-8333-444455556666");
    EXPECT_EQ(qb::toJson(profile), json::parse(R"({"id":"0F0F0F0F-1111-4222-8333-444455556666",
        "name":"Default","actions":[0,0,14,0,0,0,0,0],
        "shortcuts":[null,null,{"keyCode":11,"flags":1048576,"label":"⌘B"},null,null,null,null,null]})"));
}

TEST(WorkProfileJson, RoundTripsWithoutSanitizing) {
    // The two lists hold what sanitize would change: their lengths, the codes 99 and -7, a custom
    // action without a shortcut, and an invalid shortcut. Equal values afterwards prove that
    // neither direction repairs anything.
    WorkProfile profile("", {99, -7, 14}, Shortcuts{std::nullopt, badKey});
    // Going through text also tests the written form, not just the JSON object in memory.
    const WorkProfile decoded = qb::profileFromJson(json::parse(qb::toJson(profile).dump()));
    EXPECT_EQ(decoded.id, profile.id);
    EXPECT_EQ(decoded.name, profile.name);
    EXPECT_EQ(decoded.actions, profile.actions);
    EXPECT_EQ(decoded.shortcuts, profile.shortcuts);
}

// The case holds JSON text, not an object, so it is parsed the same way whichever member is wrong.
struct ProfileDecodeCase {
    std::string name;
    std::string text;
    bool decodes;
};

void PrintTo(const ProfileDecodeCase& c, std::ostream* os) {
    *os << c.name;
}

class ProfileDecodeTest : public ::testing::TestWithParam<ProfileDecodeCase> {};

TEST_P(ProfileDecodeTest, IsStrict) {
    // Parsing stays outside the expectations below: the text of each case is valid JSON, and only
    // turning it into a profile may throw.
    const json object = qb::json_fields::parse(GetParam().text);
    if (GetParam().decodes) {
        // Shows only that decoding succeeds; the values are checked in the tests that decode by
        // themselves.
        EXPECT_NO_THROW(qb::profileFromJson(object));
    } else {
        EXPECT_THROW(qb::profileFromJson(object), std::exception);
    }
}

// A profile object with one member's value replaced by `value` (or removed when empty).
std::string profileWith(const std::string& key, const std::string& value) {
    // Complete and valid, so a case that fails does so because of the one member it replaces or
    // removes.
    json object = json::parse(R"({"id":"0F0F0F0F-1111-4222-8333-444455556666","name":"P",
        "actions":[0,1,2],"shortcuts":[null,{"keyCode":11,"flags":0,"label":"B"}]})");
    // Empty text is no JSON value, so it can serve as the sign for removal. An empty JSON string
    // would be passed as two quote characters.
    if (value.empty()) {
        object.erase(key);
    } else {
        // The value is JSON text, so a string needs quotes of its own. A key the object does not
        // have is added, which is how the case with an extra key is made.
        object[key] = json::parse(value);
    }
    return object.dump();
}

// All four members are required, and an unknown one is ignored. An id may be in either case but
// not in braces. A number counts by its value: 1.0 is the whole number 1 and decodes, 1.5 does
// not. 9223372036854775807 is the largest signed 64-bit code, and one more is refused instead of
// wrapping to a negative. Key code 70000 exceeds the 65535 that 16 bits hold, so the shortcut
// fails and the whole profile with it.
INSTANTIATE_TEST_SUITE_P(
    Objects, ProfileDecodeTest,
    ::testing::Values(
        ProfileDecodeCase{"Complete", profileWith("name", R"("P")"), true},
        ProfileDecodeCase{"LowerCaseId",
                          profileWith("id", R"("0f0f0f0f-1111-4222-8333-444455556666")"), true},
        ProfileDecodeCase{"ExtraKeyIgnored", profileWith("colour", R"("blue")"), true},
        ProfileDecodeCase{"EmptyArrays", profileWith("actions", "[]"), true},
        ProfileDecodeCase{"AllNullShortcuts", profileWith("shortcuts", "[null,null,null]"), true},
        ProfileDecodeCase{"ExtremeSignedCodes",
                          profileWith("actions", "[9223372036854775807,-9223372036854775808]"),
                          true},
        ProfileDecodeCase{"MissingId", profileWith("id", ""), false},
        ProfileDecodeCase{"MissingName", profileWith("name", ""), false},
        ProfileDecodeCase{"MissingActions", profileWith("actions", ""), false},
        ProfileDecodeCase{"MissingShortcuts", profileWith("shortcuts", ""), false},
        ProfileDecodeCase{"IdNotAUuid", profileWith("id", R"("default")"), false},
        ProfileDecodeCase{"IdWithBraces",
                          profileWith("id", R"("{0F0F0F0F-1111-4222-8333-444455556666}")"), false},
        ProfileDecodeCase{"IdNumber", profileWith("id", "7"), false},
        ProfileDecodeCase{"NameNull", profileWith("name", "null"), false},
        ProfileDecodeCase{"NameNumber", profileWith("name", "1"), false},
        ProfileDecodeCase{"ActionsNotArray", profileWith("actions", "3"), false},
        ProfileDecodeCase{"ActionNull", profileWith("actions", "[0,null]"), false},
        ProfileDecodeCase{"ActionString", profileWith("actions", R"([0,"3"])"), false},
        ProfileDecodeCase{"ActionWholeFloat", profileWith("actions", "[0,1.0]"), true},
        ProfileDecodeCase{"ActionFraction", profileWith("actions", "[0,1.5]"), false},
        ProfileDecodeCase{"ActionBoolean", profileWith("actions", "[true]"), false},
        ProfileDecodeCase{"ActionBeyondSigned64", profileWith("actions", "[9223372036854775808]"),
                          false},
        ProfileDecodeCase{"ShortcutsNull", profileWith("shortcuts", "null"), false},
        ProfileDecodeCase{"ShortcutNumber", profileWith("shortcuts", "[0]"), false},
        ProfileDecodeCase{"ShortcutFailing",
                          profileWith("shortcuts", R"([{"keyCode":70000,"flags":0,"label":"x"}])"),
                          false},
        ProfileDecodeCase{"NotAnObject", R"(["0F0F0F0F-1111-4222-8333-444455556666","P",[],[]])",
                          false}),
    [](const auto& param) { return param.param.name; });

// The counterpart to the strict cases: 99 is outside the catalogue and both lists have two entries
// instead of eight, yet decoding reports them unchanged. Code that needs usable values has to call
// sanitize afterwards.
TEST(WorkProfileJson, DecodingKeepsValuesAsStored) {
    const WorkProfile profile = qb::profileFromJson(json::parse(profileWith("actions", "[99,14]")));
    EXPECT_EQ(profile.actions, (Actions{99, 14}));
    // The null stays as an empty slot, which keeps the shortcut behind it at index 1, in line with
    // its action.
    EXPECT_EQ(profile.shortcuts, (Shortcuts{std::nullopt, SavedShortcut(11, 0, "B")}));
    EXPECT_EQ(profile.id.text(), "0F0F0F0F-1111-4222-8333-444455556666");
}

} // namespace
