// SPDX-License-Identifier: GPL-3.0-or-later
#include "key_capture.h"

#include <QKeyEvent>
#include <QString>

#include "keycodes.h"
#include "shortcut.h"

namespace qb {

namespace {

// X11 and Wayland both number keys as the kernel's evdev code plus 8 (the X keycode offset).
constexpr quint32 xkbKeycodeOffset = 8;

// AltGr (ISO_Level3_Shift) is no Qt modifier. The X server's state and xkbcommon's state on
// Wayland both carry it as the fifth modifier (Mod5) of the native mask, where the standard
// keymaps put it.
constexpr quint32 levelThreeNativeModifier = 0x80;

// A dead key gives no text of its own; its label is the accent it puts on the next letter, in
// its spacing form. Dead keys without one keep no characters.
std::optional<char32_t> deadKeyAccent(int key) {
    switch (key) {
    case Qt::Key_Dead_Grave:
        return U'`';
    case Qt::Key_Dead_Acute:
        return U'\u00B4';
    case Qt::Key_Dead_Circumflex:
        return U'^';
    case Qt::Key_Dead_Tilde:
        return U'~';
    case Qt::Key_Dead_Macron:
        return U'\u00AF';
    case Qt::Key_Dead_Breve:
        return U'\u02D8';
    case Qt::Key_Dead_Abovedot:
        return U'\u02D9';
    case Qt::Key_Dead_Diaeresis:
        return U'\u00A8';
    case Qt::Key_Dead_Abovering:
        return U'\u02DA';
    case Qt::Key_Dead_Doubleacute:
        return U'\u02DD';
    case Qt::Key_Dead_Caron:
        return U'\u02C7';
    case Qt::Key_Dead_Cedilla:
        return U'\u00B8';
    case Qt::Key_Dead_Ogonek:
        return U'\u02DB';
    case Qt::Key_Dead_Iota:
        return U'\u037A';
    case Qt::Key_Dead_Currency:
        return U'\u00A4';
    default:
        return std::nullopt;
    }
}

// The character the key gives without Ctrl, Alt or Meta (Shift still applies, as on the
// platform the numbering comes from). QKeyEvent::text() cannot serve: with Ctrl held it is a
// control character, and Alt may pick another level. Qt's key value is the keysym's character.
std::optional<std::string> unmodifiedCharacters(const QKeyEvent& event) {
    const int key = event.key();
    if (key >= Qt::Key_Space && key < Qt::Key_Escape && key != Qt::Key_unknown) {
        const auto point = static_cast<char32_t>(key);
        return QString::fromUcs4(&point, 1).toStdString();
    }
    if (const std::optional<char32_t> accent = deadKeyAccent(key)) {
        return QString::fromUcs4(&*accent, 1).toStdString();
    }
    const QString text = event.text();
    if (!text.isEmpty() && text.at(0).isPrint()) {
        return text.toStdString();
    }
    return std::nullopt;
}

} // namespace

std::uint64_t macModifierFlags(Qt::KeyboardModifiers modifiers, std::uint16_t macKeyCode) {
    std::uint64_t flags = 0;
    if (modifiers.testFlag(Qt::ControlModifier)) {
        flags |= modifier::control;
    }
    if (modifiers.testFlag(Qt::AltModifier)) {
        flags |= modifier::option;
    }
    if (modifiers.testFlag(Qt::ShiftModifier)) {
        flags |= modifier::shift;
    }
    if (modifiers.testFlag(Qt::MetaModifier)) {
        flags |= modifier::command;
    }
    if (keySetsFunctionBit(macKeyCode)) {
        flags |= modifier::function;
    }
    return flags;
}

std::optional<CapturedKey> captureKey(const QKeyEvent& event) {
    const quint32 scanCode = event.nativeScanCode();
    if (scanCode <= xkbKeycodeOffset || scanCode - xkbKeycodeOffset > 0xFFFF) {
        return std::nullopt;
    }
    const auto evdevKey = static_cast<std::uint16_t>(scanCode - xkbKeycodeOffset);
    const std::optional<std::uint16_t> macKey = macKeyForEvdev(evdevKey);
    if (!macKey) {
        return std::nullopt;
    }
    std::uint64_t flags = macModifierFlags(event.modifiers(), *macKey);
    if ((event.nativeModifiers() & levelThreeNativeModifier) != 0 && !keySetsFunctionBit(*macKey)) {
        flags |= altGraphFlags; // replayed with AltGr, see keycodes.h
    }
    return CapturedKey{*macKey, flags, unmodifiedCharacters(event)};
}

} // namespace qb
