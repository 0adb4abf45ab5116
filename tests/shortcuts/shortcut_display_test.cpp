// SPDX-License-Identifier: GPL-3.0-or-later
// A recorded shortcut in the desktop's words, in the language of the run (English, and German
// in a second run): modifiers by name in the desktops' order, AltGr as such, the keys the
// label draws as arrows by their names; the key's own text as the label has it.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "keycodes.h"
#include "localization.h"
#include "shortcut.h"
#include "shortcut_display.h"

namespace {

struct Case {
    std::uint16_t keyCode;
    std::uint64_t flags;
    std::string label;
    const char* english;
    const char* german;
};

TEST(ShortcutDisplay, InTheDesktopsWords) {
    const std::vector<Case> cases = {
        {11, 0x100000, "⌘B", "Super+B", "Super+B"},
        {40, 0x1E0000, "⌃⌥⇧⌘K", "Ctrl+Alt+Shift+Super+K", "Strg+Alt+Umschalt+Super+K"},
        {17, 0xC0000, "⌃⌥T", "Ctrl+Alt+T", "Strg+Alt+T"},
        // The arrow keys carry the function bit by themselves: that is no AltGr.
        {123, 0x820000, "⇧←", "Shift+Left", "Umschalt+Links"},
        {121, 0x800000, "⇟", "PgDown", "Bild abwärts"},
        {12, qb::altGraphFlags, "⌥@", "AltGr+@", "AltGr+@"},
        {96, 0x800000, "F5", "F5", "F5"},
        // A label without glyphs (as an imported profile may have) keeps its text.
        {14, 0, "Fish & Chips", "Fish & Chips", "Fish & Chips"},
    };
    const bool german = qb::localizationName() == QStringLiteral("de");
    ASSERT_TRUE(german || qb::localizationName() == QStringLiteral("en"));
    for (const Case& row : cases) {
        SCOPED_TRACE(row.label);
        const QString shown =
            qb::shortcutDisplayText(qb::SavedShortcut(row.keyCode, row.flags, row.label));
        EXPECT_EQ(shown.toStdString(), german ? row.german : row.english);
    }
}

} // namespace
