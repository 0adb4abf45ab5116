// SPDX-License-Identifier: GPL-3.0-or-later
#include <cstdint>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "shortcut.h"
#include "shortcut_label.h"

namespace {

namespace m = qb::modifier;

// Names as a translation would give them, marked so the test sees which key was asked for.
std::string keyName(const char* key) {
    return std::string("<") + key + ">";
}

// Upper case by the default mapping for what the cases use: ASCII letters and ß (-> SS).
std::string upper(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text.compare(i, 2, "ß") == 0) {
            out += "SS";
            ++i;
        } else if (text[i] >= 'a' && text[i] <= 'z') {
            out += static_cast<char>(text[i] - 'a' + 'A');
        } else {
            out += text[i];
        }
    }
    return out;
}

struct LabelCase {
    std::uint16_t keyCode;
    std::uint64_t flags;
    std::optional<std::string> characters;
    std::string label;
};

void PrintTo(const LabelCase& c, std::ostream* os) {
    *os << "key " << c.keyCode << " flags 0x" << std::hex << c.flags << " -> " << c.label;
}

class ShortcutLabelTest : public ::testing::TestWithParam<LabelCase> {};

TEST_P(ShortcutLabelTest, Builds) {
    const auto& c = GetParam();
    EXPECT_EQ(qb::shortcutLabel(c.keyCode, c.flags, c.characters, keyName, upper), c.label);
}

// macOS gives arrow and function keys private-use characters; the tables win over them.
const std::string arrowChar = "\xEF\x9C\x82"; // U+F702
const std::string f5Char = "\xEF\x9C\x88";    // U+F708

INSTANTIATE_TEST_SUITE_P(
    Keys, ShortcutLabelTest,
    ::testing::Values(
        // Modifier glyphs in the fixed order, whatever bits come with them.
        LabelCase{11, m::command, "b", "⌘B"},
        LabelCase{40, m::control | m::option | m::shift | m::command, "k", "⌃⌥⇧⌘K"},
        LabelCase{40, m::command | m::shift | m::option | m::control | 0x1FF, "k", "⌃⌥⇧⌘K"},
        LabelCase{0, m::option, "a", "⌥A"}, LabelCase{0, m::control | m::shift, "a", "⌃⇧A"},
        LabelCase{0, m::capsLock | m::option, "a", "⌥A"}, // caps lock never shows
        LabelCase{11, m::capsLock | m::command, "b", "⌘B"},
        LabelCase{123, m::shift | m::function, arrowChar, "⇧←"}, // function stored, not shown
        // Function keys.
        LabelCase{96, 0, f5Char, "F5"}, LabelCase{111, m::command, std::nullopt, "⌘F12"},
        LabelCase{122, 0, std::nullopt, "F1"}, LabelCase{90, 0, std::nullopt, "F20"},
        LabelCase{64, m::function, std::nullopt, "F17"},
        // Named keys, localized or drawn.
        LabelCase{36, 0, "\r", "<key.return>"},
        LabelCase{76, 0, "\x03", "<key.return>"}, // keypad enter
        LabelCase{49, m::command, " ", "⌘<key.space>"}, LabelCase{48, 0, "\t", "<key.tab>"},
        LabelCase{51, 0, "\x7F", "<key.delete>"}, LabelCase{53, 0, "\x1B", "<key.escape>"},
        LabelCase{117, 0, std::nullopt, "<key.forwarddelete>"},
        LabelCase{124, 0, std::nullopt, "→"}, LabelCase{125, 0, std::nullopt, "↓"},
        LabelCase{126, 0, std::nullopt, "↑"}, LabelCase{115, 0, std::nullopt, "↖"},
        LabelCase{119, 0, std::nullopt, "↘"}, LabelCase{116, 0, std::nullopt, "⇞"},
        LabelCase{121, 0, std::nullopt, "⇟"}, LabelCase{110, m::shift, std::nullopt, "⇧<key.menu>"},
        LabelCase{102, 0, std::nullopt, "英数"}, LabelCase{104, 0, std::nullopt, "かな"},
        // Characters, upper-cased by the callback.
        LabelCase{27, 0, "ß", "SS"}, LabelCase{41, m::shift, ";", "⇧;"},
        LabelCase{0, 0, "", ""}, // nothing to show: the store will refuse the empty label
        // No characters at all.
        LabelCase{93, 0, std::nullopt, "#93"}, LabelCase{127, m::command, std::nullopt, "⌘#127"}),
    [](const auto& param) {
        return "Key" + std::to_string(param.param.keyCode) + "Case" + std::to_string(param.index);
    });

TEST(ShortcutLabel, FunctionKeyNumbers) {
    const std::uint16_t codes[] = {122, 120, 99,  118, 96,  97,  98, 100, 101, 109,
                                   103, 111, 105, 107, 113, 106, 64, 79,  80,  90};
    for (int number = 1; number <= 20; ++number) {
        const auto code = codes[number - 1];
        EXPECT_EQ(qb::shortcutLabel(code, 0, "x", keyName, upper), "F" + std::to_string(number));
    }
}

} // namespace
