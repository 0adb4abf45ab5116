// SPDX-License-Identifier: GPL-3.0-or-later
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <linux/input-event-codes.h>

#include <gtest/gtest.h>

#include "layout_keys.h"

namespace {

using qb::KeyboardLayouts;
using qb::XkbLayout;

// Feeds literal layouts, configuration text and input source lists to the qb layout functions and
// compares what comes back. The first two cases cover the table from letters to key codes and the
// shortcuts looked up through it. The others cover turning a configuration into pairs of layout
// and variant, whether it comes from comma-separated lists, a keyboard defaults file or GNOME's
// input sources. The tests share no state, so they can run in any order.
TEST(LayoutKeys, KeyActionsPressTheKeyOfTheirLetter) {
    // AZERTY: the letter Z sits on the US W key, W on the US Z key.
    qb::LetterKeys azerty = qb::LetterKeys::usPositions();
    // Undo and redo go by the letter z, so both must come out as KEY_W below, while c, v and x
    // keep their US keys.
    azerty.set('z', KEY_W);
    azerty.set('w', KEY_Z);
    struct Case {
        std::int64_t code;
        std::uint16_t key;
        std::vector<std::uint16_t> modifiers;
    };
    for (const auto& c : {
             Case{qb::action::copy, KEY_C, {KEY_LEFTCTRL}},
             Case{qb::action::paste, KEY_V, {KEY_LEFTCTRL}},
             Case{qb::action::cut, KEY_X, {KEY_LEFTCTRL}},
             Case{qb::action::undo, KEY_W, {KEY_LEFTCTRL}},
             Case{qb::action::redo, KEY_W, {KEY_LEFTCTRL, KEY_LEFTSHIFT}},
             Case{qb::action::back, KEY_LEFT, {KEY_LEFTALT}},
             Case{qb::action::forward, KEY_RIGHT, {KEY_LEFTALT}},
         }) {
        const auto combo = qb::keyActionOnLayout(c.code, azerty);
        // An empty result has to end the test here, because the next lines dereference it.
        ASSERT_TRUE(combo) << c.code;
        EXPECT_EQ(combo->key, c.key) << c.code;
        // The vectors are compared in order, so redo must list Ctrl before Shift.
        EXPECT_EQ(combo->modifiers, c.modifiers) << c.code;
    }
    // These codes have no key combination and must give an empty result, the negative one
    // included.
    for (const std::int64_t code : {-1, 0, 1, 4, 12, 13, 14, 15}) {
        EXPECT_FALSE(qb::keyActionOnLayout(code, azerty)) << code;
    }
}

TEST(LayoutKeys, UsPositionsAndOnlyLetters) {
    qb::LetterKeys letters = qb::LetterKeys::usPositions();
    EXPECT_EQ(letters.keyFor('a'), KEY_A);
    EXPECT_EQ(letters.keyFor('q'), KEY_Q);
    EXPECT_EQ(letters.keyFor('z'), KEY_Z);
    letters.set('A', KEY_Q); // upper case and other characters are not letters here
    letters.set('1', KEY_Q);
    // Comparing the whole table shows that neither call changed any entry. If 'A' were folded to
    // 'a', the letter a would now sit on KEY_Q.
    EXPECT_EQ(letters, qb::LetterKeys::usPositions());
    EXPECT_EQ(letters.keyFor('@'), KEY_RESERVED);
}

TEST(LayoutKeys, SplitsXkbLists) {
    using Layouts = std::vector<XkbLayout>;
    // An empty list means no layouts, not one layout with an empty name.
    EXPECT_EQ(qb::splitXkbLayouts("", ""), Layouts{});
    EXPECT_EQ(qb::splitXkbLayouts("de", ""), (Layouts{{"de", ""}}));
    // Variants pair with layouts by position: the leading comma gives us an empty variant, so
    // nodeadkeys lands on de.
    EXPECT_EQ(qb::splitXkbLayouts("us,de", ",nodeadkeys"),
              (Layouts{{"us", ""}, {"de", "nodeadkeys"}}));
    // Blanks around names are dropped, and a variant list that is too short leaves the remaining
    // layouts without one.
    EXPECT_EQ(qb::splitXkbLayouts(" us , fr ", "intl"), (Layouts{{"us", "intl"}, {"fr", ""}}));
    EXPECT_EQ(qb::splitXkbLayouts("us,,fr", ""), (Layouts{{"us", ""}, {"fr", ""}}));
}

TEST(LayoutKeys, DefaultKeyboardFile) {
    // Double and single quotes both come off, and the comment, the blank line and the unrelated
    // key are passed over.
    const auto layouts = qb::layoutsFromDefaultKeyboard("# KEYBOARD CONFIGURATION FILE\n"
                                                        "XKBMODEL=\"pc105\"\n"
                                                        "XKBLAYOUT='be,us'\n"
                                                        "XKBVARIANT=\",intl\"\n"
                                                        "XKBOPTIONS=\"grp:alt_shift_toggle\"\n"
                                                        "\n"
                                                        "BACKSPACE=\"guess\"\n");
    ASSERT_TRUE(layouts);
    EXPECT_EQ(layouts->layouts, (std::vector<XkbLayout>{{"be", ""}, {"us", "intl"}}));
    EXPECT_EQ(layouts->active, 0U);
    EXPECT_EQ(layouts->model, "pc105");
    EXPECT_EQ(layouts->options, "grp:alt_shift_toggle");

    EXPECT_FALSE(qb::layoutsFromDefaultKeyboard(""));
    // A model alone is not enough: an empty layout list counts as no configuration.
    EXPECT_FALSE(qb::layoutsFromDefaultKeyboard("XKBMODEL=pc105\nXKBLAYOUT=\"\"\n"));
    // Neither quotes nor a final line break are required.
    const auto bare = qb::layoutsFromDefaultKeyboard("XKBLAYOUT=fr");
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->layouts, (std::vector<XkbLayout>{{"fr", ""}}));
}

TEST(LayoutKeys, GnomeInputSources) {
    using Pairs = std::vector<std::pair<std::string, std::string>>;
    // The ibus entry takes a place among the sources but not among the resulting layouts, so
    // source 2 becomes layout 1 and source 3 becomes layout 2.
    const Pairs sources{{"xkb", "us"}, {"ibus", "anthy"}, {"xkb", "de+nodeadkeys"}, {"xkb", "fr"}};
    struct Case {
        const char* what;
        Pairs mru;
        std::uint32_t current;
        std::size_t active;
    };
    for (const auto& c : {
             // The recently used list wins over the index: fr is layout 2 although index 0 points
             // at us. In the next row ru is no longer a source, so the search moves on to de,
             // layout 1.
             Case{"the first recently used source is active", {{"xkb", "fr"}, {"xkb", "us"}}, 0, 2},
             Case{"a removed source says nothing", {{"xkb", "ru"}, {"xkb", "de+nodeadkeys"}}, 0, 1},
             Case{"without the list, the index key (counted among all sources)", {}, 2, 1},
             Case{"an input method in front: the index key", {{"ibus", "anthy"}}, 3, 2},
             Case{"an index out of range: the first", {}, 9, 0},
         }) {
        const auto layouts = qb::layoutsFromInputSources(sources, c.mru, c.current, {});
        ASSERT_TRUE(layouts) << c.what;
        EXPECT_EQ(layouts->layouts,
                  (std::vector<XkbLayout>{{"us", ""}, {"de", "nodeadkeys"}, {"fr", ""}}))
            << c.what;
        EXPECT_EQ(layouts->active, c.active) << c.what;
    }
    // The empty option is left out, so the joined text has no doubled comma.
    const auto withOptions =
        qb::layoutsFromInputSources({{"xkb", "us"}}, {}, 0, {"ctrl:nocaps", "", "compose:ralt"});
    ASSERT_TRUE(withOptions);
    EXPECT_EQ(withOptions->options, "ctrl:nocaps,compose:ralt");
    EXPECT_FALSE(qb::layoutsFromInputSources({}, {}, 0, {}));
    // With nothing but input methods there is no layout to report, so the result is empty, as it
    // is for no sources.
    EXPECT_FALSE(qb::layoutsFromInputSources({{"ibus", "anthy"}}, {}, 0, {}));
}

} // namespace
