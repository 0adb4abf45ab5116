// SPDX-License-Identifier: GPL-3.0-or-later
#include "stored_boolean.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

namespace qb {

// Trims spaces and tabs, lowers the letters and looks up the whole word in two lists, so " YES"
// gives true, while "yes please" or a blank text gives nothing.
std::optional<bool> storedBoolean(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && blank(text.back())) {
        text.remove_suffix(1);
    }
    std::string word(text);
    std::transform(word.begin(), word.end(), word.begin(), [](char c) {
        // A plain char may be negative for non-ASCII bytes, and std::tolower is undefined for such
        // values except EOF.
        return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    });
    constexpr std::array<std::string_view, 4> on{"true", "1", "yes", "on"};
    constexpr std::array<std::string_view, 4> off{"false", "0", "no", "off"};
    if (std::find(on.begin(), on.end(), word) != on.end()) {
        return true;
    }
    if (std::find(off.begin(), off.end(), word) != off.end()) {
        return false;
    }
    return std::nullopt;
}

} // namespace qb
