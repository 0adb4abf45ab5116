// SPDX-License-Identifier: GPL-3.0-or-later
#include "shortcut_display.h"

#include <array>

#include <QKeySequence>

#include "keycodes.h"
#include "localization.h"

namespace qb {

namespace {

struct ModifierWord {
    std::uint64_t bit;
    const char* key;
};

// The order desktops write them in; command is the key Linux desktops call Super.
constexpr std::array<ModifierWord, 4> modifierWords{{
    {modifier::control, "modifier.control"},
    {modifier::option, "modifier.alt"},
    {modifier::shift, "modifier.shift"},
    {modifier::command, "modifier.super"},
}};

// The label's key glyphs that have a name on Linux desktops, in the toolkit's words (which Qt's
// own translations put into the user's language).
struct NamedGlyph {
    QChar glyph;
    Qt::Key key;
};

constexpr std::array<NamedGlyph, 8> namedGlyphs{{
    {QChar(0x2190), Qt::Key_Left},
    {QChar(0x2192), Qt::Key_Right},
    {QChar(0x2193), Qt::Key_Down},
    {QChar(0x2191), Qt::Key_Up},
    {QChar(0x2196), Qt::Key_Home},
    {QChar(0x2198), Qt::Key_End},
    {QChar(0x21DE), Qt::Key_PageUp},
    {QChar(0x21DF), Qt::Key_PageDown},
}};

bool isModifierGlyph(QChar c) {
    // ⌃ ⌥ ⇧ ⌘
    return c == QChar(0x2303) || c == QChar(0x2325) || c == QChar(0x21E7) || c == QChar(0x2318);
}

} // namespace

QString shortcutDisplayText(const SavedShortcut& shortcut) {
    QString key = QString::fromStdString(shortcut.label());
    qsizetype glyphs = 0;
    while (glyphs < key.size() && isModifierGlyph(key[glyphs])) {
        ++glyphs;
    }
    key.remove(0, glyphs);
    if (key.size() == 1) {
        for (const NamedGlyph& named : namedGlyphs) {
            if (key[0] == named.glyph) {
                key = QKeySequence(named.key).toString(QKeySequence::NativeText);
                break;
            }
        }
    }
    // Option with function is AltGr (keycodes.h), which desktops name as such.
    const bool altGraph = isAltGraph(shortcut.flags(), shortcut.keyCode());
    QStringList parts;
    for (const ModifierWord& word : modifierWords) {
        if ((shortcut.flags() & word.bit) != 0) {
            parts << L(altGraph && word.bit == modifier::option ? "modifier.altgr" : word.key);
        }
    }
    parts << key;
    return parts.join(u'+');
}

} // namespace qb
