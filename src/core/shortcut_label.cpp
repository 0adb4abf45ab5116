// SPDX-License-Identifier: GPL-3.0-or-later
#include "shortcut_label.h"

#include <array>
#include <string_view>

#include "shortcut.h"

namespace qb {

namespace {

struct Glyph {
    std::uint64_t bit;
    std::string_view text;
};

// The order in which menus show modifiers: control, option, shift, command. Function has no
// glyph; caps lock never gets this far.
constexpr std::array<Glyph, 4> modifierGlyphs{{
    {modifier::control, "⌃"},
    {modifier::option, "⌥"},
    {modifier::shift, "⇧"},
    {modifier::command, "⌘"},
}};

struct FunctionKey {
    std::uint16_t keyCode;
    int number;
};

constexpr std::array<FunctionKey, 20> functionKeys{{
    {122, 1},  {120, 2},  {99, 3},   {118, 4},  {96, 5},   {97, 6},   {98, 7},
    {100, 8},  {101, 9},  {109, 10}, {103, 11}, {111, 12}, {105, 13}, {107, 14},
    {113, 15}, {106, 16}, {64, 17},  {79, 18},  {80, 19},  {90, 20},
}};

// Keys without a printable character: localized by key, or a fixed glyph.
struct NamedKey {
    std::uint16_t keyCode;
    const char* localizationKey; // null when the glyph is used
    std::string_view glyph;
};

constexpr std::array<NamedKey, 18> namedKeys{{
    {49, "key.space", {}},
    {36, "key.return", {}},
    {76, "key.return", {}}, // keypad enter
    {48, "key.tab", {}},
    {51, "key.delete", {}},
    {53, "key.escape", {}},
    {117, "key.forwarddelete", {}},
    {123, nullptr, "←"},
    {124, nullptr, "→"},
    {125, nullptr, "↓"},
    {126, nullptr, "↑"},
    {115, nullptr, "↖"}, // home
    {119, nullptr, "↘"}, // end
    {116, nullptr, "⇞"}, // page up
    {121, nullptr, "⇟"}, // page down
    // Keys that give no character on Linux either: the Menu key, and the JIS Eisu and Kana
    // keys under the words printed on them.
    {110, "key.menu", {}},
    {102, nullptr, "英数"},
    {104, nullptr, "かな"},
}};

} // namespace

std::string shortcutLabel(std::uint16_t keyCode, std::uint64_t modifierFlags,
                          const std::optional<std::string>& characters,
                          const std::function<std::string(const char* key)>& keyName,
                          const std::function<std::string(const std::string&)>& upper) {
    const std::uint64_t held = modifierFlags & SavedShortcut::allowedFlags;
    std::string label;
    for (const auto& glyph : modifierGlyphs) {
        if ((held & glyph.bit) != 0) {
            label += glyph.text;
        }
    }

    for (const auto& key : functionKeys) {
        if (key.keyCode == keyCode) {
            return label + "F" + std::to_string(key.number);
        }
    }
    for (const auto& key : namedKeys) {
        if (key.keyCode == keyCode) {
            return label +
                   (key.localizationKey ? keyName(key.localizationKey) : std::string(key.glyph));
        }
    }
    if (characters) {
        return label + upper(*characters);
    }
    return label + "#" + std::to_string(keyCode);
}

} // namespace qb
