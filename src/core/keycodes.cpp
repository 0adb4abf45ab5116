// SPDX-License-Identifier: GPL-3.0-or-later
#include "keycodes.h"

#include <array>
#include <cstddef>

// Constants only (the kernel's KEY_* numbers); nothing of the operating system is called.
#include <linux/input-event-codes.h>

#include "shortcut.h"

namespace qb {

namespace {

struct KeyPair {
    std::uint16_t mac;
    std::uint16_t evdev;
};

// macOS virtual key codes (which name physical positions of the US ANSI layout) next to the
// evdev key at the same position. Replaying by position means a shortcut recorded as "the key
// right of Tab" presses that key, whatever layout the desktop then applies.
constexpr std::array keyTable = std::to_array<KeyPair>({
    // Letters, digits and punctuation, in the macOS numbering.
    {0, KEY_A},
    {1, KEY_S},
    {2, KEY_D},
    {3, KEY_F},
    {4, KEY_H},
    {5, KEY_G},
    {6, KEY_Z},
    {7, KEY_X},
    {8, KEY_C},
    {9, KEY_V},
    {10, KEY_102ND}, // ISO section key
    {11, KEY_B},
    {12, KEY_Q},
    {13, KEY_W},
    {14, KEY_E},
    {15, KEY_R},
    {16, KEY_Y},
    {17, KEY_T},
    {18, KEY_1},
    {19, KEY_2},
    {20, KEY_3},
    {21, KEY_4},
    {22, KEY_6},
    {23, KEY_5},
    {24, KEY_EQUAL},
    {25, KEY_9},
    {26, KEY_7},
    {27, KEY_MINUS},
    {28, KEY_8},
    {29, KEY_0},
    {30, KEY_RIGHTBRACE},
    {31, KEY_O},
    {32, KEY_U},
    {33, KEY_LEFTBRACE},
    {34, KEY_I},
    {35, KEY_P},
    {36, KEY_ENTER},
    {37, KEY_L},
    {38, KEY_J},
    {39, KEY_APOSTROPHE},
    {40, KEY_K},
    {41, KEY_SEMICOLON},
    {42, KEY_BACKSLASH},
    {43, KEY_COMMA},
    {44, KEY_SLASH},
    {45, KEY_N},
    {46, KEY_M},
    {47, KEY_DOT},
    {48, KEY_TAB},
    {49, KEY_SPACE},
    {50, KEY_GRAVE},
    {51, KEY_BACKSPACE},
    {53, KEY_ESC},
    // Modifiers. The function key has no evdev key of its own on most keyboards (the firmware
    // handles it); KEY_FN is what keyboards that do report it send.
    {54, KEY_RIGHTMETA},
    {55, KEY_LEFTMETA},
    {56, KEY_LEFTSHIFT},
    {57, KEY_CAPSLOCK},
    {58, KEY_LEFTALT},
    {59, KEY_LEFTCTRL},
    {60, KEY_RIGHTSHIFT},
    {61, KEY_RIGHTALT},
    {62, KEY_RIGHTCTRL},
    {63, KEY_FN},
    // Keypad and the volume keys. Keypad clear sits where the num lock key is on a PC keypad.
    {64, KEY_F17},
    {65, KEY_KPDOT},
    {67, KEY_KPASTERISK},
    {69, KEY_KPPLUS},
    {71, KEY_NUMLOCK},
    {72, KEY_VOLUMEUP},
    {73, KEY_VOLUMEDOWN},
    {74, KEY_MUTE},
    {75, KEY_KPSLASH},
    {76, KEY_KPENTER},
    {78, KEY_KPMINUS},
    {79, KEY_F18},
    {80, KEY_F19},
    {81, KEY_KPEQUAL},
    {82, KEY_KP0},
    {83, KEY_KP1},
    {84, KEY_KP2},
    {85, KEY_KP3},
    {86, KEY_KP4},
    {87, KEY_KP5},
    {88, KEY_KP6},
    {89, KEY_KP7},
    {90, KEY_F20},
    {91, KEY_KP8},
    {92, KEY_KP9},
    // The JIS keys, as an Apple JIS keyboard reports them (Yen, underscore, keypad comma;
    // Eisu and Kana are the HID LANG2 and LANG1 keys), and the PC keyboard's Menu key where
    // macOS has its contextual-menu key.
    {93, KEY_YEN},
    {94, KEY_RO},
    {95, KEY_KPCOMMA},
    {102, KEY_HANJA},
    {104, KEY_HANGEUL},
    {110, KEY_COMPOSE},
    // Function keys and the navigation block. Help is where a PC keyboard has Insert.
    {96, KEY_F5},
    {97, KEY_F6},
    {98, KEY_F7},
    {99, KEY_F3},
    {100, KEY_F8},
    {101, KEY_F9},
    {103, KEY_F11},
    {105, KEY_F13},
    {106, KEY_F16},
    {107, KEY_F14},
    {109, KEY_F10},
    {111, KEY_F12},
    {113, KEY_F15},
    {114, KEY_INSERT},
    {115, KEY_HOME},
    {116, KEY_PAGEUP},
    {117, KEY_DELETE},
    {118, KEY_F4},
    {119, KEY_END},
    {120, KEY_F2},
    {121, KEY_PAGEDOWN},
    {122, KEY_F1},
    {123, KEY_LEFT},
    {124, KEY_RIGHT},
    {125, KEY_DOWN},
    {126, KEY_UP},
});

// Both directions use the same table, so neither column may repeat a value.
constexpr bool columnsDistinct() {
    for (std::size_t i = 0; i < keyTable.size(); ++i) {
        for (std::size_t j = i + 1; j < keyTable.size(); ++j) {
            if (keyTable[i].mac == keyTable[j].mac || keyTable[i].evdev == keyTable[j].evdev) {
                return false;
            }
        }
    }
    return true;
}
static_assert(columnsDistinct(), "a key appears twice in the key table");
static_assert(altGraphFlags == (modifier::option | modifier::function));

} // namespace

std::optional<std::uint16_t> evdevKeyForMac(std::uint16_t macKeyCode) {
    for (const auto& pair : keyTable) {
        if (pair.mac == macKeyCode) {
            return pair.evdev;
        }
    }
    return std::nullopt;
}

std::optional<std::uint16_t> macKeyForEvdev(std::uint16_t evdevKey) {
    for (const auto& pair : keyTable) {
        if (pair.evdev == evdevKey) {
            return pair.mac;
        }
    }
    return std::nullopt;
}

bool keySetsFunctionBit(std::uint16_t macKeyCode) {
    switch (macKeyCode) {
    case 122:
    case 120:
    case 99:
    case 118:
    case 96:
    case 97:
    case 98:
    case 100: // F1-F8
    case 101:
    case 109:
    case 103:
    case 111:
    case 105:
    case 107:
    case 113:
    case 106: // F9-F16
    case 64:
    case 79:
    case 80:
    case 90: // F17-F20
    case 123:
    case 124:
    case 125:
    case 126: // arrows
    case 115:
    case 119:
    case 116:
    case 121: // home, end, page up, page down
    case 117:
    case 114: // forward delete, help
        return true;
    default:
        return false;
    }
}

bool isAltGraph(std::uint64_t macFlags, std::uint16_t macKeyCode) {
    return (macFlags & altGraphFlags) == altGraphFlags && !keySetsFunctionBit(macKeyCode);
}

std::vector<std::uint16_t> evdevModifiersFor(std::uint64_t macFlags, std::uint16_t macKeyCode) {
    std::vector<std::uint16_t> keys = evdevModifiersFor(macFlags);
    if (isAltGraph(macFlags, macKeyCode)) {
        for (std::uint16_t& key : keys) {
            if (key == KEY_LEFTALT) {
                key = KEY_RIGHTALT;
            }
        }
    }
    return keys;
}

std::vector<std::uint16_t> evdevModifiersFor(std::uint64_t macFlags) {
    // Press order; the replay releases them the other way round.
    struct ModifierKey {
        std::uint64_t bit;
        std::uint16_t key;
    };
    static constexpr std::array<ModifierKey, 4> modifiers{{
        {modifier::control, KEY_LEFTCTRL},
        {modifier::option, KEY_LEFTALT},
        {modifier::shift, KEY_LEFTSHIFT},
        {modifier::command, KEY_LEFTMETA},
    }};
    std::vector<std::uint16_t> keys;
    for (const auto& entry : modifiers) {
        if ((macFlags & entry.bit) != 0) {
            keys.push_back(entry.key);
        }
    }
    return keys;
}

} // namespace qb
