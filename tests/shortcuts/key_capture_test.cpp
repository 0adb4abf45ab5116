// SPDX-License-Identifier: GPL-3.0-or-later
// Key presses as X11 and Wayland deliver them to the recorder, in the numbering shortcuts keep.
#include <linux/input-event-codes.h>

#include <QKeyEvent>

#include <gtest/gtest.h>

#include "key_capture.h"
#include "keycodes.h"
#include "shortcut.h"

namespace qb {
namespace {

// The X keycode (evdev + 8) in the native scan code; the native modifiers as the X server's
// state, or xkbcommon's on Wayland, carry them (Mod5, 0x80, for AltGr on the standard keymaps).
std::optional<CapturedKey> capture(int evdevKey, int qtKey, Qt::KeyboardModifiers modifiers,
                                   quint32 nativeModifiers, const QString& text) {
    const QKeyEvent event(QEvent::KeyPress, qtKey, modifiers, static_cast<quint32>(evdevKey) + 8, 0,
                          nativeModifiers, text);
    return captureKey(event);
}

TEST(KeyCapture, AltGraphIsKeptApartFromAlt) {
    constexpr quint32 mod1 = 0x08;
    constexpr quint32 mod5 = 0x80;
    struct Case {
        const char* what;
        int evdev;
        int qtKey;
        Qt::KeyboardModifiers modifiers;
        quint32 native;
        std::uint64_t flags;
    };
    for (const auto& c : {
             // German: AltGr+Q types @; Qt sees no modifier at all.
             Case{"AltGr+Q", KEY_Q, Qt::Key_At, Qt::NoModifier, mod5, altGraphFlags},
             Case{"AltGr+Shift+Q", KEY_Q, Qt::Key_Q, Qt::ShiftModifier, mod5 | 0x01,
                  altGraphFlags | modifier::shift},
             Case{"Alt+Q", KEY_Q, Qt::Key_Q, Qt::AltModifier, mod1, modifier::option},
             Case{"Q", KEY_Q, Qt::Key_Q, Qt::NoModifier, 0, 0},
             // Num lock (Mod2) is no modifier of a shortcut.
             Case{"Q with num lock", KEY_Q, Qt::Key_Q, Qt::NoModifier, 0x10, 0},
             // An arrow carries function by itself: there AltGr cannot be told apart and is
             // left out, so the arrow replays as it is.
             Case{"AltGr+Left", KEY_LEFT, Qt::Key_Left, Qt::NoModifier, mod5, modifier::function},
         }) {
        const std::optional<CapturedKey> key = capture(c.evdev, c.qtKey, c.modifiers, c.native, {});
        ASSERT_TRUE(key) << c.what;
        EXPECT_EQ(key->flags, c.flags) << c.what;
        // What was captured is what a saved shortcut keeps, and it replays with AltGr.
        const SavedShortcut saved(key->keyCode, key->flags, "x");
        EXPECT_EQ(saved.flags(), c.flags) << c.what;
        EXPECT_EQ(isAltGraph(saved.flags(), saved.keyCode()),
                  c.flags == altGraphFlags || c.flags == (altGraphFlags | modifier::shift))
            << c.what;
    }
}

} // namespace
} // namespace qb
