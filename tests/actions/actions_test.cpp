// SPDX-License-Identifier: GPL-3.0-or-later
// What each action code posts or sends, and what the window's lines say afterwards.
#include <linux/input-event-codes.h>

#include <QLabel>

#include <gtest/gtest.h>

#include "actions.h"
#include "controller_fixture.h"
#include "keycodes.h"
#include "localization.h"

namespace qb::test {
namespace {

using Output = std::vector<std::string>;

// Spells a key event exactly as the fixture's platform records it, since the tests compare whole
// strings. With KEY_C, which is 46, a press reads "key 46 down".
std::string key(int code, bool down) {
    return "key " + std::to_string(code) + (down ? " down" : " up");
}

// A key held down and up with modifiers around it, innermost released first.
Output combo(int main, std::vector<int> modifiers) {
    // The order of modifiers matters, because the recorded output is compared element by element.
    // KEY_Z with {KEY_LEFTCTRL, KEY_LEFTSHIFT} gives six lines: Ctrl down, Shift down, Z down, Z
    // up, Shift up, Ctrl up.
    Output out;
    for (const int m : modifiers) {
        out.push_back(key(m, true));
    }
    out.push_back(key(main, true));
    out.push_back(key(main, false));
    for (auto it = modifiers.rbegin(); it != modifiers.rend(); ++it) {
        out.push_back(key(*it, false));
    }
    return out;
}

TEST(Actions, EachCodePostsItsEvents) {
    struct Case {
        std::int64_t code;
        Output expected;
    };
    // The last two rows are codes with no action behind them: they must post nothing, just like
    // action::none. action::custom is left out because it needs a recorded shortcut, and has tests
    // of its own below.
    const Case cases[] = {
        {action::none, {}},
        {action::left, {"button 0 down", "button 0 up"}},
        {action::right, {"button 1 down", "button 1 up"}},
        {action::middle, {"button 2 down", "button 2 up"}},
        {action::doubleClick, {"button 0 down", "button 0 up", "button 0 down", "button 0 up"}},
        {action::copy, combo(KEY_C, {KEY_LEFTCTRL})},
        {action::paste, combo(KEY_V, {KEY_LEFTCTRL})},
        {action::cut, combo(KEY_X, {KEY_LEFTCTRL})},
        {action::undo, combo(KEY_Z, {KEY_LEFTCTRL})},
        {action::redo, combo(KEY_Z, {KEY_LEFTCTRL, KEY_LEFTSHIFT})},
        {action::back, combo(KEY_LEFT, {KEY_LEFTALT})},
        {action::forward, combo(KEY_RIGHT, {KEY_LEFTALT})},
        {action::overview, {"desktop 0"}},
        {action::showDesktop, {"desktop 1"}},
        {15, {}},
        {-1, {}},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.code);
        // A new fixture for each row, so that neither output nor window text carries over from the
        // row before.
        ControllerFixture f;
        // A marker text: if it is still there after the action, perform() did not write to the
        // status line.
        f.view().status()->setText(QStringLiteral("before"));
        f.c().perform(row.code, std::nullopt);
        EXPECT_EQ(f.platform.output, row.expected);
        // The two desktop actions are exempt because they report an outcome in the window;
        // DesktopActionsReportTheirOutcome covers that.
        if (row.code != action::overview && row.code != action::showDesktop) {
            EXPECT_EQ(f.view().status()->text(), QStringLiteral("before"));
            EXPECT_TRUE(f.view().lastAction().isEmpty());
        }
    }
}

TEST(Actions, RecordedShortcutIsReplayedByKeyPosition) {
    ControllerFixture f;
    // The number 11 picks the key and the flags pick the modifiers. The recorded text does not
    // choose the key: further down, 12 with the text "⌥@" still presses KEY_Q.
    f.c().perform(action::custom, SavedShortcut(11, 0x100000, "⌘B"));
    EXPECT_EQ(f.platform.output, combo(KEY_B, {KEY_LEFTMETA}));
    // The live line names it as the desktop does.
    EXPECT_EQ(f.view().lastAction(), QStringLiteral("\u00B7 Super+B"));

    // The platform appends to its output, so it is emptied before each further action in the same
    // fixture.
    f.platform.output.clear();
    // Four flag bits are set in 0x1E0000, and four modifiers are expected, pressed in the order
    // Ctrl, Alt, Shift, Meta.
    f.c().perform(action::custom, SavedShortcut(40, 0x1E0000, "⌃⌥⇧⌘K"));
    EXPECT_EQ(f.platform.output,
              combo(KEY_K, {KEY_LEFTCTRL, KEY_LEFTALT, KEY_LEFTSHIFT, KEY_LEFTMETA}));

    // Function has no key; with option on a key that does not carry it by itself it is AltGr
    // (keycodes.h), as the recorder stores AltGr+Q.
    f.platform.output.clear();
    // The same key and flags as before plus 0x800000: only the Alt key changes, from left to
    // right.
    f.c().perform(action::custom, SavedShortcut(40, 0x1E0000 | 0x800000, "⌃⌥⇧⌘K"));
    EXPECT_EQ(f.platform.output,
              combo(KEY_K, {KEY_LEFTCTRL, KEY_RIGHTALT, KEY_LEFTSHIFT, KEY_LEFTMETA}));
    f.platform.output.clear();
    f.c().perform(action::custom, SavedShortcut(12, altGraphFlags, "⌥@"));
    EXPECT_EQ(f.platform.output, combo(KEY_Q, {KEY_RIGHTALT}));
    f.platform.output.clear();
    // An arrow key carries the function flag by itself, so here 0x800000 says nothing about AltGr
    // and option stays the left Alt.
    f.c().perform(action::custom, SavedShortcut(123, 0x880000, "⌥←"));
    EXPECT_EQ(f.platform.output, combo(KEY_LEFT, {KEY_LEFTALT}));
}

TEST(Actions, KeyActionsPressTheLettersOfTheLayout) {
    ControllerFixture f;
    // AZERTY, then QWERTZ: the platform answers for the layout active at each action.
    f.platform.letters.set('z', KEY_W);
    // Undo and redo look up only 'z'; setting 'w' as well keeps the table a true swap of two keys.
    f.platform.letters.set('w', KEY_Z);
    f.c().perform(action::undo, std::nullopt);
    EXPECT_EQ(f.platform.output, combo(KEY_W, {KEY_LEFTCTRL}));
    f.platform.output.clear();
    f.c().perform(action::redo, std::nullopt);
    EXPECT_EQ(f.platform.output, combo(KEY_W, {KEY_LEFTCTRL, KEY_LEFTSHIFT}));
    // Starts again from the US positions; otherwise 'w' would keep its AZERTY key while 'z' and
    // 'y' are swapped.
    f.platform.letters = LetterKeys::usPositions();
    f.platform.letters.set('z', KEY_Y);
    f.platform.letters.set('y', KEY_Z);
    f.platform.output.clear();
    f.c().perform(action::undo, std::nullopt);
    EXPECT_EQ(f.platform.output, combo(KEY_Y, {KEY_LEFTCTRL}));
    f.platform.output.clear();
    // C sits on the same key in this layout, so copy is unchanged by the swap.
    f.c().perform(action::copy, std::nullopt);
    EXPECT_EQ(f.platform.output, combo(KEY_C, {KEY_LEFTCTRL}));
    f.platform.output.clear();
    // Back presses an arrow, not a letter, so the layout has no say in it.
    f.c().perform(action::back, std::nullopt);
    EXPECT_EQ(f.platform.output, combo(KEY_LEFT, {KEY_LEFTALT}));
}

TEST(Actions, MissingShortcutPostsNothing) {
    // A key code below 128 that no key of the table sits at.
    std::optional<std::uint16_t> keyless;
    // Stops at the first code without a key. If all 128 had one, keyless would stay empty and its
    // case below would be skipped.
    for (std::uint16_t code = 0; code < 128 && !keyless; ++code) {
        if (!evdevKeyForMac(code)) {
            keyless = code;
        }
    }
    // Three ways to have no usable shortcut: none recorded, a key code past the 128 searched
    // above, and a valid key whose text is empty.
    std::vector<std::optional<SavedShortcut>> cases = {
        std::nullopt,
        SavedShortcut(200, 0x100000, "#200"),
        SavedShortcut(11, 0x100000, ""),
    };
    if (keyless) {
        cases.emplace_back(SavedShortcut(*keyless, 0, "#" + std::to_string(*keyless)));
    }
    for (const auto& shortcut : cases) {
        ControllerFixture f;
        // Fills the last action line first. Without it, an untouched line and a cleared one would
        // look the same in the final check.
        f.c().testDesktop(); // an earlier action that worked
        const QString earlier = f.view().lastAction();
        ASSERT_FALSE(earlier.isEmpty());
        // Drops what the desktop test itself sent, so that an empty output speaks for perform()
        // alone.
        f.platform.output.clear();
        f.c().perform(action::custom, shortcut);
        EXPECT_TRUE(f.platform.output.empty());
        EXPECT_EQ(f.view().status()->text(), L("shortcut.missing"));
        EXPECT_EQ(f.view().lastAction(), earlier);
    }
}

TEST(Actions, DesktopActionsReportTheirOutcome) {
    struct Case {
        std::int64_t code;
        std::int32_t result;
    };
    // Zero is success; a negative and a positive result stand for failure, since both must be
    // reported with their number.
    const Case cases[] = {
        {action::overview, -1}, {action::showDesktop, 0}, {action::showDesktop, 3}};
    for (const Case& row : cases) {
        SCOPED_TRACE(row.result);
        ControllerFixture f;
        f.view().status()->setText(QStringLiteral("before"));
        // Must be set before perform(), which asks the platform for the result.
        f.platform.desktopResult = row.result;
        f.c().perform(row.code, std::nullopt);
        // Success shows only in the last action line. A failure is written to the status line too,
        // with the action's name.
        if (row.result == 0) {
            EXPECT_EQ(f.view().lastAction(), L("action.sent"));
            EXPECT_EQ(f.view().status()->text(), QStringLiteral("before"));
        } else {
            EXPECT_EQ(f.view().lastAction(), L("action.failed", row.result));
            // The action code serves as the index into choices(), so the order of that list must
            // match the codes.
            EXPECT_EQ(
                f.view().status()->text(),
                L("error.action", choices().at(static_cast<qsizetype>(row.code)), row.result));
        }
    }
}

TEST(Actions, ADesktopAnswerThatComesLaterIsShownThen) {
    ControllerFixture f;
    f.view().status()->setText(QStringLiteral("before"));
    const QString lastBefore = f.view().lastAction();
    // The platform now holds its answer back until answerDesktop() is called, so both lines must
    // stay as they were until then.
    f.platform.desktopAnswersLater = true;
    f.platform.desktopResult = 1;
    f.c().perform(action::overview, std::nullopt);
    EXPECT_EQ(f.view().lastAction(), lastBefore);
    EXPECT_EQ(f.view().status()->text(), QStringLiteral("before"));
    f.platform.answerDesktop();
    EXPECT_EQ(f.view().lastAction(), L("action.failed", 1));
    EXPECT_EQ(f.view().status()->text(),
              L("error.action", choices().at(static_cast<qsizetype>(action::overview)), 1));
}

TEST(Actions, ADesktopAnswerAfterTheControllerWentDoesNothing) {
    // Declared outside the inner block so that it outlives the fixture and can deliver the answer
    // afterwards.
    FakePlatform platform;
    {
        ControllerFixture f;
        f.platform.desktopAnswersLater = true;
        f.c().perform(action::showDesktop, std::nullopt);
        // The pending answers have to be moved out before the block ends, or they would be
        // destroyed together with the fixture's platform.
        platform.pendingDesktopAnswers = std::move(f.platform.pendingDesktopAnswers);
    }
    // There is nothing to compare here: the test passes when this call returns without a crash.
    platform.answerDesktop(); // the controller is gone: nothing to write into
}

TEST(Actions, DesktopTestButtonShowsTheDesktop) {
    ControllerFixture f;
    f.c().testDesktop();
    // The same request that action::showDesktop makes in the table above.
    EXPECT_EQ(f.platform.output, Output{"desktop 1"});
}

} // namespace
} // namespace qb::test
