// SPDX-License-Identifier: GPL-3.0-or-later
#include <cstdint>
#include <optional>
#include <vector>

#include <linux/input-event-codes.h>

#include <gtest/gtest.h>

#include "actions.h"

namespace {

TEST(ActionCatalogue, ClickRemapsOnlyForTheThreeButtonCodes) {
    // Runs past both ends of the button codes, so that zero, negative and higher codes are shown
    // to give no button.
    for (std::int64_t code = -2; code <= 16; ++code) {
        std::optional<std::int64_t> expected;
        // Codes are written as plain numbers, not as action constants, so renumbering the
        // catalogue would make this test fail.
        if (code == 1) expected = qb::button::left;
        if (code == 2) expected = qb::button::right;
        if (code == 3) expected = qb::button::middle;
        EXPECT_EQ(qb::remappedButton(code), expected) << code;
    }
}

TEST(ActionCatalogue, KeyActionsByMeaning) {
    struct Case {
        std::int64_t code;
        std::uint16_t key;
        std::vector<std::uint16_t> modifiers;
    };
    for (const auto& c : {
             Case{qb::action::copy, KEY_C, {KEY_LEFTCTRL}},
             Case{qb::action::paste, KEY_V, {KEY_LEFTCTRL}},
             Case{qb::action::cut, KEY_X, {KEY_LEFTCTRL}},
             Case{qb::action::undo, KEY_Z, {KEY_LEFTCTRL}},
             Case{qb::action::redo, KEY_Z, {KEY_LEFTCTRL, KEY_LEFTSHIFT}},
             Case{qb::action::back, KEY_LEFT, {KEY_LEFTALT}},
             Case{qb::action::forward, KEY_RIGHT, {KEY_LEFTALT}},
         }) {
        const auto combo = qb::keyActionFor(c.code);
        // Stops the test here if there is no combination, since the next lines dereference the
        // optional.
        ASSERT_TRUE(combo) << c.code;
        EXPECT_EQ(combo->key, c.key) << c.code;
        // Vectors compare in order, so redo must list Ctrl before Shift.
        EXPECT_EQ(combo->modifiers, c.modifiers) << c.code;
    }
    // Codes that press no keys, among them 1 to 3, which are remapped to buttons above, and values
    // such as -1 and 1000.
    for (const std::int64_t code : {-1, 0, 1, 2, 3, 4, 12, 13, 14, 15, 1000}) {
        EXPECT_FALSE(qb::keyActionFor(code)) << code;
    }
}

} // namespace
