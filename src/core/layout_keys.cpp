// SPDX-License-Identifier: GPL-3.0-or-later
#include "layout_keys.h"

#include <algorithm>

// Constants only (the kernel's KEY_* numbers); nothing of the operating system is called.
#include <linux/input-event-codes.h>

namespace qb {

namespace {

// The US position of each letter, a to z.
constexpr std::array<std::uint16_t, 26> usLetterKeys = {
    KEY_A, KEY_B, KEY_C, KEY_D, KEY_E, KEY_F, KEY_G, KEY_H, KEY_I, KEY_J, KEY_K, KEY_L, KEY_M,
    KEY_N, KEY_O, KEY_P, KEY_Q, KEY_R, KEY_S, KEY_T, KEY_U, KEY_V, KEY_W, KEY_X, KEY_Y, KEY_Z};

std::optional<std::size_t> letterIndex(char letter) {
    if (letter < 'a' || letter > 'z') {
        return std::nullopt;
    }
    return static_cast<std::size_t>(letter - 'a');
}

// The letter a key action is named after; nothing for the arrows of back and forward.
std::optional<char> actionLetter(std::int64_t code) {
    switch (code) {
    case action::copy:
        return 'c';
    case action::paste:
        return 'v';
    case action::cut:
        return 'x';
    case action::undo:
    case action::redo:
        return 'z';
    default:
        return std::nullopt;
    }
}

std::string_view trim(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

std::vector<std::string_view> splitOn(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        const auto end = text.find(separator, start);
        parts.push_back(trim(text.substr(start, end - start)));
        if (end == std::string_view::npos) {
            return parts;
        }
        start = end + 1;
    }
}

// A shell value as /etc/default/keyboard writes it: bare, or in single or double quotes.
std::string unquote(std::string_view value) {
    value = trim(value);
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
        value = value.substr(1, value.size() - 2);
    }
    return std::string(value);
}

} // namespace

LetterKeys LetterKeys::usPositions() {
    LetterKeys letters;
    letters.keys_ = usLetterKeys;
    return letters;
}

void LetterKeys::set(char letter, std::uint16_t evdevKey) {
    if (const auto index = letterIndex(letter)) {
        keys_.at(*index) = evdevKey;
    }
}

std::uint16_t LetterKeys::keyFor(char letter) const {
    const auto index = letterIndex(letter);
    return index ? keys_.at(*index) : std::uint16_t{KEY_RESERVED};
}

std::optional<KeyCombo> keyActionOnLayout(std::int64_t code, const LetterKeys& letters) {
    std::optional<KeyCombo> combo = keyActionFor(code);
    if (combo) {
        if (const auto letter = actionLetter(code)) {
            combo->key = letters.keyFor(*letter);
        }
    }
    return combo;
}

std::vector<XkbLayout> splitXkbLayouts(std::string_view layouts, std::string_view variants) {
    std::vector<XkbLayout> result;
    if (trim(layouts).empty()) {
        return result;
    }
    const auto names = splitOn(layouts, ',');
    const auto kinds =
        trim(variants).empty() ? std::vector<std::string_view>{} : splitOn(variants, ',');
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i].empty()) {
            continue;
        }
        result.push_back(XkbLayout{std::string(names[i]),
                                   i < kinds.size() ? std::string(kinds[i]) : std::string()});
    }
    return result;
}

std::optional<KeyboardLayouts> layoutsFromDefaultKeyboard(std::string_view text) {
    std::string layout;
    std::string variant;
    KeyboardLayouts result;
    for (const std::string_view rawLine : splitOn(text, '\n')) {
        const std::string_view line = trim(rawLine);
        if (line.empty() || line.front() == '#') {
            continue;
        }
        const auto equals = line.find('=');
        if (equals == std::string_view::npos) {
            continue;
        }
        const std::string_view name = trim(line.substr(0, equals));
        const std::string value = unquote(line.substr(equals + 1));
        if (name == "XKBLAYOUT") {
            layout = value;
        } else if (name == "XKBVARIANT") {
            variant = value;
        } else if (name == "XKBMODEL") {
            result.model = value;
        } else if (name == "XKBOPTIONS") {
            result.options = value;
        }
    }
    result.layouts = splitXkbLayouts(layout, variant);
    if (result.layouts.empty()) {
        return std::nullopt;
    }
    return result;
}

std::optional<KeyboardLayouts>
layoutsFromInputSources(const std::vector<std::pair<std::string, std::string>>& sources,
                        const std::vector<std::pair<std::string, std::string>>& mruSources,
                        std::uint32_t current, const std::vector<std::string>& xkbOptions) {
    KeyboardLayouts result;
    std::optional<std::size_t> active;
    for (std::size_t i = 0; i < sources.size(); ++i) {
        const auto& [type, id] = sources[i];
        if (type != "xkb" || id.empty()) {
            continue;
        }
        // GNOME writes a layout with its variant as "layout+variant".
        const auto plus = id.find('+');
        result.layouts.push_back(
            XkbLayout{id.substr(0, plus), plus == std::string::npos ? "" : id.substr(plus + 1)});
        if (i == current) {
            active = result.layouts.size() - 1;
        }
    }
    if (result.layouts.empty()) {
        return std::nullopt;
    }
    // The list of recently used sources, when GNOME keeps it, names the active one first;
    // an entry that is no longer among the sources (removed since) says nothing.
    for (const auto& [type, id] : mruSources) {
        if (type != "xkb") {
            // The active source is an input method: its keys type the layout it sits on,
            // which GNOME does not say; the index key is the best guess left.
            break;
        }
        std::size_t index = 0;
        bool found = false;
        for (const auto& [sourceType, sourceId] : sources) {
            if (sourceType != "xkb" || sourceId.empty()) {
                continue;
            }
            if (sourceId == id) {
                found = true;
                break;
            }
            ++index;
        }
        if (found) {
            active = index;
            break;
        }
    }
    result.active = active.value_or(0);
    for (const std::string& option : xkbOptions) {
        if (option.empty()) {
            continue;
        }
        if (!result.options.empty()) {
            result.options += ',';
        }
        result.options += option;
    }
    return result;
}

} // namespace qb
