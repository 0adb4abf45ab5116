// SPDX-License-Identifier: GPL-3.0-or-later
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "json_fields.h"
#include "shortcut.h"

namespace {

using nlohmann::json;
using qb::SavedShortcut;
namespace modifier = qb::modifier;

// Checks the saved shortcut as a value: how its flags are masked, when it is valid, what equality
// covers and how it passes through JSON. The constructor drops flags outside the allowed set,
// while fromStored keeps what it is given, so a value made that way can be invalid by its flags.
// Decoding matches fromStored: it throws on missing keys, wrong types and numbers that do not fit,
// but lets through values that isValid would refuse.
TEST(SavedShortcut, ConstructorKeepsOnlyAllowedFlags) {
    struct Case {
        std::uint64_t given;
        std::uint64_t kept;
    };
    // The mask 0x9E0000 covers bits 17 to 20 and bit 23. Thus 0x130000 loses 0x10000 and leaves
    // 0x120000, and a value with all bits set leaves the mask itself.
    for (const auto& c : {
             Case{0x130000, 0x120000}, // command, shift and caps lock: caps lock dropped
             Case{std::numeric_limits<std::uint64_t>::max(), 0x9E0000},
             Case{modifier::capsLock, 0},
             Case{0x1FF, 0}, // device-dependent low bits
             Case{modifier::function | modifier::shift, 0x820000},
             Case{0, 0},
         }) {
        const SavedShortcut shortcut(11, c.given, "⌘B");
        EXPECT_EQ(shortcut.flags(), c.kept) << std::hex << c.given;
        EXPECT_EQ(shortcut.keyCode(), 11);
        EXPECT_EQ(shortcut.label(), "⌘B");
    }
    // This is 0x9E0000 in decimal, written out so that a change to the modifier constants cannot
    // move the mask unnoticed.
    EXPECT_EQ(SavedShortcut::allowedFlags, 10354688U);
}

TEST(SavedShortcut, Validity) {
    struct Case {
        SavedShortcut shortcut;
        bool valid;
    };
    // Valid means a key code up to 127, a label that is not empty and no flag outside the mask.
    // Rows with forbidden flags need fromStored: the constructor would turn 0x110000 into 0x100000
    // and the shortcut would be valid.
    for (const auto& c : {
             Case{SavedShortcut(49, 0, "Space"), true},
             Case{SavedShortcut(127, modifier::command, "x"), true},
             Case{SavedShortcut(128, modifier::command, "x"), false},
             Case{SavedShortcut(65535, 0, "Bad"), false},
             Case{SavedShortcut(11, modifier::command, ""), false},
             Case{SavedShortcut::fromStored(11, 0x9E0000, "all"), true},
             Case{SavedShortcut::fromStored(11, 0x110000, "⌘B"), false}, // caps lock kept as read
             Case{SavedShortcut::fromStored(11, 1ULL << 63U, "hi"), false},
         }) {
        EXPECT_EQ(c.shortcut.isValid(), c.valid)
            << c.shortcut.keyCode() << " " << c.shortcut.flags() << " " << c.shortcut.label();
    }
}

TEST(SavedShortcut, EqualityTakesEveryFieldIntoAccount) {
    const SavedShortcut base(11, modifier::command, "⌘B");
    EXPECT_EQ(base, SavedShortcut(11, modifier::command, "⌘B"));
    // The label is compared as stored, so the same key and flags under another text are a
    // different shortcut.
    EXPECT_NE(base, SavedShortcut(11, modifier::command, "Cmd+B"));
    EXPECT_NE(base, SavedShortcut(12, modifier::command, "⌘B"));
    EXPECT_NE(base, SavedShortcut(11, modifier::option, "⌘B"));
    // Equal because the constructor removes caps lock before anything is compared.
    EXPECT_EQ(base, SavedShortcut(11, modifier::command | modifier::capsLock, "⌘B"));
}

TEST(SavedShortcutJson, EncodesAllThreeKeys) {
    EXPECT_EQ(qb::toJson(SavedShortcut(11, modifier::command, "⌘B")),
              json::parse(R"({"keyCode":11,"flags":1048576,"label":"⌘B"})"));
    // Encoding does not ask for validity: an empty label is written out although isValid refuses
    // it.
    EXPECT_EQ(qb::toJson(SavedShortcut(49, 0, "")),
              json::parse(R"({"keyCode":49,"flags":0,"label":""})"));
}

struct DecodeCase {
    const char* text;
    std::optional<SavedShortcut> decoded; // nothing: decoding fails
};

TEST(SavedShortcutJson, DecodesStrictly) {
    // Expected values are built without masking. With the constructor, flags 1114112 (0x110000)
    // would become 1048576 and the row that keeps caps lock could not be expressed.
    const auto stored = [](std::uint16_t key, std::uint64_t flags, const char* label) {
        return SavedShortcut::fromStored(key, flags, label);
    };
    // The limits are those of the integer types, not of isValid: key code 65535 decodes and 65536
    // does not, also when written as 6.5536e4. Flags reach 18446744073709551615, and one more
    // fails. Key order and extra keys do not matter, but the case of a key name does.
    const DecodeCase cases[] = {
        {R"({"keyCode":11,"flags":1048576,"label":"⌘B"})", stored(11, 1048576, "⌘B")},
        {R"({"label":"⌘B","flags":1048576,"keyCode":11})", stored(11, 1048576, "⌘B")},
        {R"({"keyCode":11,"flags":1114112,"label":"⌘B"})", stored(11, 1114112, "⌘B")},
        {R"({"keyCode":11,"flags":0,"label":"x","extra":[1,2]})", stored(11, 0, "x")},
        {R"({"keyCode":65535,"flags":0,"label":"x"})", stored(65535, 0, "x")},
        {R"({"keyCode":0,"flags":18446744073709551615,"label":"x"})",
         stored(0, std::numeric_limits<std::uint64_t>::max(), "x")},
        {R"({"keyCode":1,"flags":0,"label":""})", stored(1, 0, "")},
        // keyCode out of range or not a whole number
        {R"({"keyCode":65536,"flags":0,"label":"x"})", std::nullopt},
        {R"({"keyCode":70000,"flags":0,"label":"x"})", std::nullopt},
        {R"({"keyCode":-1,"flags":0,"label":"x"})", std::nullopt},
        {R"({"keyCode":11.5,"flags":0,"label":"x"})", std::nullopt},
        {R"({"keyCode":6.5536e4,"flags":0,"label":"x"})", std::nullopt},
        // whole numbers written as floats are whole numbers (the full table is in
        // whole_number_test.cpp)
        {R"({"keyCode":11.0,"flags":1.048576e6,"label":"⌘B"})", stored(11, 1048576, "⌘B")},
        {R"({"keyCode":1e1,"flags":0,"label":"x"})", stored(10, 0, "x")},
        {R"({"keyCode":"11","flags":0,"label":"x"})", std::nullopt},
        {R"({"keyCode":true,"flags":0,"label":"x"})", std::nullopt},
        {R"({"keyCode":null,"flags":0,"label":"x"})", std::nullopt},
        // flags out of range or not a whole number
        {R"({"keyCode":11,"flags":-1,"label":"x"})", std::nullopt},
        {R"({"keyCode":11,"flags":1.5,"label":"x"})", std::nullopt},
        {R"({"keyCode":11,"flags":18446744073709551616,"label":"x"})", std::nullopt},
        {R"({"keyCode":11,"flags":-9223372036854775808,"label":"x"})", std::nullopt},
        {R"({"keyCode":11,"flags":[0],"label":"x"})", std::nullopt},
        // label
        {R"({"keyCode":11,"flags":0,"label":5})", std::nullopt},
        {R"({"keyCode":11,"flags":0,"label":null})", std::nullopt},
        // missing keys, not an object
        {R"({"keyCode":11,"flags":0})", std::nullopt},
        {R"({"keyCode":11,"label":"x"})", std::nullopt},
        {R"({"flags":0,"label":"x"})", std::nullopt},
        {R"({"KeyCode":11,"flags":0,"label":"x"})", std::nullopt},
        {R"([11,0,"x"])", std::nullopt},
        {R"("⌘B")", std::nullopt},
        {R"(null)", std::nullopt},
    };
    for (const auto& c : cases) {
        // Parsing stays outside EXPECT_THROW, so an error in the text itself cannot pass for a
        // refusal by the decoder.
        const json object = qb::json_fields::parse(c.text);
        if (c.decoded) {
            EXPECT_EQ(qb::shortcutFromJson(object), *c.decoded) << c.text;
        } else {
            EXPECT_THROW(qb::shortcutFromJson(object), std::exception) << c.text;
        }
    }
}

TEST(SavedShortcutJson, AcceptsSignedIntegerKindsBuiltInMemory) {
    // A value built in code (not parsed) is a signed integer even when it is not negative.
    const json object{
        {"keyCode", std::int64_t{11}}, {"flags", std::int64_t{0x100000}}, {"label", "⌘B"}};
    // is_number_integer is true for unsigned numbers as well, so the second check is needed to
    // prove that the value is of the signed kind.
    ASSERT_TRUE(object["keyCode"].is_number_integer() && !object["keyCode"].is_number_unsigned());
    EXPECT_EQ(qb::shortcutFromJson(object), SavedShortcut(11, modifier::command, "⌘B"));
}

TEST(SavedShortcutJson, RoundTrips) {
    // The last value is invalid in both key code and flags, and still has to come back unchanged.
    for (const auto& shortcut : {SavedShortcut(11, modifier::command, "⌘B"),
                                 SavedShortcut(123, modifier::shift | modifier::function, "⇧←"),
                                 SavedShortcut::fromStored(65535, ~0ULL, "odd")}) {
        // Goes through real text, so the numbers are typed anew by the parser. The flags with all
        // 64 bits set would not survive a detour through a double, which cannot hold them exactly.
        EXPECT_EQ(qb::shortcutFromJson(json::parse(qb::toJson(shortcut).dump())), shortcut);
    }
}

} // namespace
