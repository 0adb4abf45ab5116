// SPDX-License-Identifier: GPL-3.0-or-later
// The keys each catalogue action sends on real XKB layouts, compiled by xkbcommon from the
// system's XKB data; the settings files and GNOME's settings as sources of the layout.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <linux/input-event-codes.h>

#include <gio/gio.h>
#include <gtest/gtest.h>

#include "keyboard_layout.h"
#include "keyboard_sources.h"

namespace {

using qb::KeyboardLayouts;
using qb::XkbLayout;

// The keys that copy, paste, cut, undo and redo press (their modifiers are the layout's
// business no more than the arrows of back and forward are).
struct ActionKeys {
    std::uint16_t copy, paste, cut, undo, redo;
    bool operator==(const ActionKeys&) const = default;
};

std::ostream& operator<<(std::ostream& out, const ActionKeys& keys) {
    return out << "copy " << keys.copy << ", paste " << keys.paste << ", cut " << keys.cut
               << ", undo " << keys.undo << ", redo " << keys.redo;
}

ActionKeys actionKeys(const qb::LetterKeys& letters) {
    const auto key = [&](std::int64_t code) { return qb::keyActionOnLayout(code, letters)->key; };
    return {key(qb::action::copy), key(qb::action::paste), key(qb::action::cut),
            key(qb::action::undo), key(qb::action::redo)};
}

KeyboardLayouts layouts(std::vector<XkbLayout> list, std::size_t active = 0) {
    KeyboardLayouts result;
    result.layouts = std::move(list);
    result.active = active;
    return result;
}

constexpr ActionKeys us{KEY_C, KEY_V, KEY_X, KEY_Z, KEY_Z};
// AZERTY (French and Belgian): Z on the US W key.
constexpr ActionKeys azerty{KEY_C, KEY_V, KEY_X, KEY_W, KEY_W};
// QWERTZ: Z on the US Y key.
constexpr ActionKeys qwertz{KEY_C, KEY_V, KEY_X, KEY_Y, KEY_Y};

TEST(KeyboardLayout, CatalogueKeysOnEachLayout) {
    struct Case {
        const char* what;
        KeyboardLayouts layouts;
        ActionKeys keys;
    };
    for (const auto& c : {
             Case{"us", layouts({{"us", ""}}), us},
             Case{"fr", layouts({{"fr", ""}}), azerty},
             Case{"fr oss", layouts({{"fr", "oss"}}), azerty},
             Case{"be", layouts({{"be", ""}}), azerty},
             Case{"de", layouts({{"de", ""}}), qwertz},
             Case{"de nodeadkeys", layouts({{"de", "nodeadkeys"}}), qwertz},
             Case{"us dvorak", layouts({{"us", "dvorak"}}),
                  ActionKeys{KEY_I, KEY_DOT, KEY_B, KEY_SLASH, KEY_SLASH}},
             // No Latin letter at all: where most applications match Ctrl+C then.
             Case{"ru alone: US positions", layouts({{"ru", ""}}), us},
             // A Latin layout beside it is where toolkits look for the letter.
             Case{"ru active beside us", layouts({{"us", ""}, {"ru", ""}}, 1), us},
             Case{"ru active beside de", layouts({{"de", ""}, {"ru", ""}}, 1), qwertz},
         }) {
        const std::optional<qb::LetterKeys> letters = qb::QBLettersOfLayouts(c.layouts);
        ASSERT_TRUE(letters) << c.what;
        EXPECT_EQ(actionKeys(*letters), c.keys) << c.what;
    }
}

TEST(KeyboardLayout, SwitchingTheActiveLayout) {
    qb::detail::LayoutCompiler compiler;
    EXPECT_EQ(actionKeys(*compiler.letters(layouts({{"us", ""}, {"fr", ""}}, 0))), us);
    EXPECT_EQ(actionKeys(*compiler.letters(layouts({{"us", ""}, {"fr", ""}}, 1))), azerty);
    EXPECT_EQ(actionKeys(*compiler.letters(layouts({{"us", ""}, {"de", ""}, {"be", ""}}, 1))),
              qwertz);
    EXPECT_EQ(actionKeys(*compiler.letters(layouts({{"us", ""}, {"fr", ""}}, 0))), us);
}

TEST(KeyboardLayout, UnknownLayoutCompilesToNothing) {
    EXPECT_FALSE(qb::QBLettersOfLayouts(layouts({{"no-such-layout", ""}})));
}

TEST(KeyboardLayout, DefaultKeyboardFileFollowsItsChanges) {
    std::string dir = (std::filesystem::temp_directory_path() / "qb-keyboard-XXXXXX").string();
    ASSERT_NE(mkdtemp(dir.data()), nullptr);
    const std::string path = dir + "/keyboard";
    auto source = qb::detail::defaultKeyboardSource(path);
    EXPECT_FALSE(source->letters()) << "no file";

    const auto write = [&](const char* text) { std::ofstream(path, std::ios::trunc) << text; };
    write("XKBMODEL=\"pc105\"\nXKBLAYOUT=\"de\"\nXKBVARIANT=\"\"\n");
    ASSERT_TRUE(source->letters());
    EXPECT_EQ(actionKeys(*source->letters()), qwertz);
    // A different size is a change even within the file system's time resolution.
    write("XKBMODEL=\"pc105\"\nXKBLAYOUT=\"fr\"\n");
    ASSERT_TRUE(source->letters());
    EXPECT_EQ(actionKeys(*source->letters()), azerty);
    std::filesystem::remove_all(dir);
}

TEST(KeyboardLayout, GnomeInputSourcesAsGnomeKeepsThem) {
    auto source = qb::detail::gnomeKeyboardSource();
    ASSERT_TRUE(source) << "the org.gnome.desktop.input-sources schema is installed";
    GSettings* settings = g_settings_new("org.gnome.desktop.input-sources");
    const auto set = [&](const char* key, const char* value) {
        g_settings_set_value(settings, key, g_variant_new_parsed(value));
    };
    set("sources", "[('xkb', 'us'), ('xkb', 'de+nodeadkeys'), ('xkb', 'be')]");
    set("mru-sources", "@a(ss) []");
    EXPECT_EQ(actionKeys(*source->letters()), us);
    // GNOME Shell moves the source the user switches to to the front of the list.
    set("mru-sources", "[('xkb', 'de+nodeadkeys'), ('xkb', 'us')]");
    EXPECT_EQ(actionKeys(*source->letters()), qwertz);
    set("mru-sources", "[('xkb', 'be'), ('xkb', 'de+nodeadkeys'), ('xkb', 'us')]");
    EXPECT_EQ(actionKeys(*source->letters()), azerty);
    set("sources", "@a(ss) []");
    EXPECT_FALSE(source->letters()) << "no source: the next source of layouts decides";
    g_object_unref(settings);
}

} // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // GNOME's settings in memory, never the user's.
    setenv("GSETTINGS_BACKEND", "memory", 1);
    return RUN_ALL_TESTS();
}
