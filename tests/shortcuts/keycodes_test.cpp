// SPDX-License-Identifier: GPL-3.0-or-later
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <optional>
#include <vector>

#include <linux/input-event-codes.h>

#include <gtest/gtest.h>

#include "keycodes.h"
#include "shortcut.h"

namespace {

using qb::evdevKeyForMac;
using qb::macKeyForEvdev;

// Checks the translation between shortcut key codes and evdev key numbers, and which modifier keys
// are pressed for a set of flags. Fixed pairs pin single positions, a sweep over both 16-bit
// ranges shows that the two lookups undo each other, and codes without a key must give nothing.
// The modifier tests pass the flags alone and then with a key code, because option with function
// means AltGr on some keys and plain Alt on others.
TEST(KeyTable, KnownPositions) {
    struct Pair {
        std::uint16_t mac;
        std::uint16_t evdev;
    };
    // The round trip below would still pass if two entries were swapped in both directions, so
    // only fixed pairs catch that. Neighbouring codes do not follow the digits: 22 is KEY_6 and 23
    // is KEY_5.
    for (const auto& p : {
             Pair{0, KEY_A},           Pair{11, KEY_B},         Pair{8, KEY_C},
             Pair{9, KEY_V},           Pair{7, KEY_X},          Pair{6, KEY_Z},
             Pair{16, KEY_Y},          Pair{17, KEY_T},         Pair{12, KEY_Q},
             Pair{46, KEY_M},          Pair{18, KEY_1},         Pair{22, KEY_6},
             Pair{23, KEY_5},          Pair{29, KEY_0},         Pair{10, KEY_102ND},
             Pair{50, KEY_GRAVE},      Pair{33, KEY_LEFTBRACE}, Pair{30, KEY_RIGHTBRACE},
             Pair{39, KEY_APOSTROPHE}, Pair{42, KEY_BACKSLASH}, Pair{47, KEY_DOT},
             Pair{44, KEY_SLASH},      Pair{24, KEY_EQUAL},     Pair{27, KEY_MINUS},
             Pair{36, KEY_ENTER},      Pair{48, KEY_TAB},       Pair{49, KEY_SPACE},
             Pair{51, KEY_BACKSPACE},  Pair{53, KEY_ESC},       Pair{117, KEY_DELETE},
             Pair{114, KEY_INSERT},    Pair{115, KEY_HOME},     Pair{119, KEY_END},
             Pair{116, KEY_PAGEUP},    Pair{121, KEY_PAGEDOWN}, Pair{123, KEY_LEFT},
             Pair{124, KEY_RIGHT},     Pair{125, KEY_DOWN},     Pair{126, KEY_UP},
             Pair{54, KEY_RIGHTMETA},  Pair{55, KEY_LEFTMETA},  Pair{56, KEY_LEFTSHIFT},
             Pair{57, KEY_CAPSLOCK},   Pair{58, KEY_LEFTALT},   Pair{59, KEY_LEFTCTRL},
             Pair{60, KEY_RIGHTSHIFT}, Pair{61, KEY_RIGHTALT},  Pair{62, KEY_RIGHTCTRL},
             Pair{63, KEY_FN},         Pair{65, KEY_KPDOT},     Pair{67, KEY_KPASTERISK},
             Pair{69, KEY_KPPLUS},     Pair{71, KEY_NUMLOCK},   Pair{75, KEY_KPSLASH},
             Pair{76, KEY_KPENTER},    Pair{78, KEY_KPMINUS},   Pair{81, KEY_KPEQUAL},
             Pair{82, KEY_KP0},        Pair{89, KEY_KP7},       Pair{91, KEY_KP8},
             Pair{92, KEY_KP9},        Pair{72, KEY_VOLUMEUP},  Pair{73, KEY_VOLUMEDOWN},
             Pair{74, KEY_MUTE},       Pair{122, KEY_F1},       Pair{120, KEY_F2},
             Pair{99, KEY_F3},         Pair{118, KEY_F4},       Pair{96, KEY_F5},
             Pair{97, KEY_F6},         Pair{98, KEY_F7},        Pair{100, KEY_F8},
             Pair{101, KEY_F9},        Pair{109, KEY_F10},      Pair{103, KEY_F11},
             Pair{111, KEY_F12},       Pair{105, KEY_F13},      Pair{107, KEY_F14},
             Pair{113, KEY_F15},       Pair{106, KEY_F16},      Pair{64, KEY_F17},
             Pair{79, KEY_F18},        Pair{80, KEY_F19},       Pair{90, KEY_F20},
             Pair{93, KEY_YEN},        Pair{94, KEY_RO},        Pair{95, KEY_KPCOMMA},
             Pair{102, KEY_HANJA},     Pair{104, KEY_HANGEUL},  Pair{110, KEY_COMPOSE},
         }) {
        EXPECT_EQ(evdevKeyForMac(p.mac), p.evdev) << "mac " << p.mac;
        EXPECT_EQ(macKeyForEvdev(p.evdev), p.mac) << "evdev " << p.evdev;
    }
}

TEST(KeyTable, EveryEntryRoundTripsBothWays) {
    int mapped = 0;
    // The counter is wider than the code because a 16-bit one would wrap from 65535 to 0 and the
    // loop would never end.
    for (std::uint32_t mac = 0; mac <= std::numeric_limits<std::uint16_t>::max(); ++mac) {
        const auto evdev = evdevKeyForMac(static_cast<std::uint16_t>(mac));
        if (evdev) {
            ++mapped;
            EXPECT_LT(mac, 128U) << "only codes a shortcut can hold";
            // An empty result also compares unequal to a number, so a missing reverse entry fails
            // here as well.
            EXPECT_EQ(macKeyForEvdev(*evdev), mac) << "mac " << mac;
        }
    }
    // The second sweep finds what the first cannot: if two evdev keys gave the same code, the
    // first would pass with the one it maps back to, and the other would fail here.
    int reverse = 0;
    for (std::uint32_t evdev = 0; evdev <= std::numeric_limits<std::uint16_t>::max(); ++evdev) {
        const auto mac = macKeyForEvdev(static_cast<std::uint16_t>(evdev));
        if (mac) {
            ++reverse;
            EXPECT_EQ(evdevKeyForMac(*mac), evdev) << "evdev " << evdev;
        }
    }
    // When both sweeps hold, the entries pair up one to one, so the counts have to agree.
    EXPECT_EQ(mapped, reverse);
    // Every letter, digit and punctuation key of the ANSI block, the modifiers, keypad,
    // function keys and navigation keys.
    EXPECT_GE(mapped, 100);
}

TEST(KeyTable, CodesWithoutAKey) {
    // Code 0 is KEY_A, so a missing key has to be an empty optional and not a zero. 127 is a code
    // a valid shortcut may hold and still has no key, while 128 and 65535 lie past that range.
    for (const std::uint16_t mac :
         std::initializer_list<std::uint16_t>{52, 66, 68, 70, 77, 108, 112, 127, 128, 65535}) {
        EXPECT_EQ(evdevKeyForMac(mac), std::nullopt) << mac;
    }
    // Mouse buttons share the evdev number space with keys, so BTN_LEFT has to be turned down like
    // any unmapped key.
    for (const std::uint16_t evdev :
         std::initializer_list<std::uint16_t>{KEY_RESERVED, BTN_LEFT, KEY_POWER, KEY_MAX}) {
        EXPECT_EQ(macKeyForEvdev(evdev), std::nullopt) << evdev;
    }
}

TEST(KeyTable, ModifierKeysInPressOrder) {
    namespace m = qb::modifier;
    using Keys = std::vector<std::uint16_t>;
    struct Case {
        std::uint64_t flags;
        Keys keys;
    };
    // The vectors compare in order: control, alt, shift, meta, whatever flags are set. The row
    // with all bits has option and function together, yet expects the left Alt key, as no key code
    // is passed here.
    for (const auto& c : {
             Case{0, {}},
             Case{m::command, {KEY_LEFTMETA}},
             Case{m::command | m::shift, {KEY_LEFTSHIFT, KEY_LEFTMETA}},
             Case{m::command | m::option | m::control | m::shift,
                  {KEY_LEFTCTRL, KEY_LEFTALT, KEY_LEFTSHIFT, KEY_LEFTMETA}},
             Case{m::function | m::capsLock, {}}, // neither is pressed around a key
             Case{~0ULL, {KEY_LEFTCTRL, KEY_LEFTALT, KEY_LEFTSHIFT, KEY_LEFTMETA}},
         }) {
        EXPECT_EQ(qb::evdevModifiersFor(c.flags), c.keys) << std::hex << c.flags;
    }
}

TEST(KeyTable, AltGraphReplaysWithTheRightAltKey) {
    namespace m = qb::modifier;
    using Keys = std::vector<std::uint16_t>;
    struct Case {
        const char* what;
        std::uint64_t flags;
        std::uint16_t mac;
        Keys keys;
        bool altGraph;
    };
    // The same two bits give different keys by key code: with 12 (Q) they press the right Alt key,
    // with 123 (left arrow) or 96 (F5) the left one. Right Alt takes the place of left Alt in the
    // order, so it still comes before shift.
    for (const auto& c : {
             Case{"AltGr+Q (@ on German)", m::option | m::function, 12, {KEY_RIGHTALT}, true},
             Case{"AltGr+Shift+Q",
                  m::option | m::function | m::shift,
                  12,
                  {KEY_RIGHTALT, KEY_LEFTSHIFT},
                  true},
             Case{"Alt+Q", m::option, 12, {KEY_LEFTALT}, false},
             Case{"function alone is no AltGr", m::function, 12, {}, false},
             // Arrows and F-keys carry the function bit by themselves: with option that is Alt.
             Case{"Alt+Left", m::option | m::function, 123, {KEY_LEFTALT}, false},
             Case{"Alt+F5", m::option | m::function, 96, {KEY_LEFTALT}, false},
         }) {
        EXPECT_EQ(qb::evdevModifiersFor(c.flags, c.mac), c.keys) << c.what;
        EXPECT_EQ(qb::isAltGraph(c.flags, c.mac), c.altGraph) << c.what;
    }
    // Within the modifier bits a saved shortcut keeps, so it stays valid and stored as is.
    const qb::SavedShortcut altGr(12, qb::altGraphFlags, "@");
    EXPECT_TRUE(altGr.isValid());
    // The constructor masks its flags, so equality here shows that neither of the AltGr bits was
    // dropped.
    EXPECT_EQ(altGr.flags(), qb::altGraphFlags);
}

} // namespace
