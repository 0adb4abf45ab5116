// SPDX-License-Identifier: GPL-3.0-or-later
// Where each kind of session keeps its keyboard layout. Every source answers the letters of
// the layout active now, or nothing when it has nothing to say (then the next source is asked).
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "layout_keys.h"

namespace qb::detail {

class KeyboardSource {
public:
    virtual ~KeyboardSource() = default;
    virtual std::optional<LetterKeys> letters() = 0;
};

// The X server's core keyboard through XKB (xkbcommon-x11): its exact keymap and group, with
// XKB's events for a new keymap or another group. Nothing without DISPLAY or XKB.
std::unique_ptr<KeyboardSource> x11KeyboardSource();
// Plasma: KWin builds the keymap from kxkbrc's [Layout] group and says which layout is active
// over DBus (org.kde.keyboard /Layouts, layoutChanged).
std::unique_ptr<KeyboardSource> kdeKeyboardSource();
// GNOME: the org.gnome.desktop.input-sources settings. Nothing without that schema.
std::unique_ptr<KeyboardSource> gnomeKeyboardSource();
// The system's keyboard file (/etc/default/keyboard), re-read when it changes.
std::unique_ptr<KeyboardSource> defaultKeyboardSource(std::string path);

// Compiles layouts into letters, keeping the last result: asked on every action, most answers
// are the one before.
class LayoutCompiler {
public:
    std::optional<LetterKeys> letters(const KeyboardLayouts& layouts);

private:
    std::optional<KeyboardLayouts> last_;
    std::optional<LetterKeys> lastLetters_;
};

} // namespace qb::detail
