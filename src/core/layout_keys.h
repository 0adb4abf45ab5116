// SPDX-License-Identifier: GPL-3.0-or-later
// Key actions by meaning on the user's keyboard layout. Ctrl+C means "copy" because of the
// letter C, not because of the key that carries C on a US keyboard: on AZERTY the US Z key types
// W, so pressing it with Ctrl closes a browser tab instead of undoing. This unit holds which key
// types each letter and what the desktop's settings say the layouts are; compiling a layout
// into keys is the bridge's (xkbcommon).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "actions.h"

namespace qb {

// The evdev key that types each Latin letter a-z on a layout.
class LetterKeys {
public:
    // Every letter at its US position (KEY_A ... KEY_Z).
    static LetterKeys usPositions();

    // The key for a letter 'a'..'z' (lower case); other characters are ignored.
    void set(char letter, std::uint16_t evdevKey);
    // The key that types `letter`; the US position for a character that is no letter a-z.
    [[nodiscard]] std::uint16_t keyFor(char letter) const;

    bool operator==(const LetterKeys&) const = default;

private:
    std::array<std::uint16_t, 26> keys_{};
};

// The catalogue's key action (codes 5-11) on a layout: copy, paste, cut, undo and redo press
// the key that types their letter (C, V, X, Z) with their modifiers; back and forward keep the
// arrows, which no layout moves. Nothing for codes that are no key action.
std::optional<KeyCombo> keyActionOnLayout(std::int64_t code, const LetterKeys& letters);

// One layout of the desktop's list, as XKB names it ("de" with variant "nodeadkeys").
struct XkbLayout {
    std::string layout;
    std::string variant;
    bool operator==(const XkbLayout&) const = default;
};

// What the desktop's settings say the keyboard is: its layouts, which one is active, and the
// rules, model and options XKB builds the keymap from (empty: XKB's defaults).
struct KeyboardLayouts {
    std::vector<XkbLayout> layouts;
    std::size_t active = 0;
    std::string rules;
    std::string model;
    std::string options;
    bool operator==(const KeyboardLayouts&) const = default;
};

// Splits XKB's comma-separated layout and variant lists ("us,de" and ",nodeadkeys").
std::vector<XkbLayout> splitXkbLayouts(std::string_view layouts, std::string_view variants);

// /etc/default/keyboard (XKBMODEL, XKBLAYOUT, XKBVARIANT, XKBOPTIONS, shell assignments with
// optional quotes). The first layout is the active one. Nothing when it names no layout.
std::optional<KeyboardLayouts> layoutsFromDefaultKeyboard(std::string_view text);

// GNOME's input sources: `sources` as (type, id) pairs such as ("xkb", "de+nodeadkeys"),
// `mruSources` most recently used first (its first xkb entry is the active source), `current`
// the older index key that GNOME kept before it had the list. Sources of other types (ibus) type
// through an input method, not a layout, and are left out. Nothing without an xkb source.
std::optional<KeyboardLayouts>
layoutsFromInputSources(const std::vector<std::pair<std::string, std::string>>& sources,
                        const std::vector<std::pair<std::string, std::string>>& mruSources,
                        std::uint32_t current, const std::vector<std::string>& xkbOptions);

} // namespace qb
