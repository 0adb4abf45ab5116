// SPDX-License-Identifier: GPL-3.0-or-later
// The shortcut label builder over arbitrary key codes, modifier masks and characters. Input:
// two bytes of key code, eight of modifier mask (both little-endian), one byte that says
// whether characters are present, then the characters.
//
// The label is the glyphs of the held modifiers in the order control, option, shift, command,
// then a key part; it depends on the mask only through the allowed bits (caps lock changes
// nothing); its key part is empty only for present, empty characters; and a shortcut made
// from it is valid exactly when the key code is below 128 and the label is not empty, and
// survives the JSON round trip.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "fuzz_check.h"
#include "shortcut.h"
#include "shortcut_label.h"

namespace {

std::string keyName(const char* key) {
    return std::string("<") + key + ">";
}

// Upper case for ASCII letters only; any other byte is kept, so the fuzzer's arbitrary bytes
// reach the builder unchanged.
std::string upper(const std::string& text) {
    std::string out = text;
    for (auto& c : out) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return out;
}

std::string label(std::uint16_t keyCode, std::uint64_t flags,
                  const std::optional<std::string>& characters) {
    return qb::shortcutLabel(keyCode, flags, characters, keyName, upper);
}

std::string prefixFor(std::uint64_t flags) {
    std::string prefix;
    if ((flags & qb::modifier::control) != 0) {
        prefix += "⌃";
    }
    if ((flags & qb::modifier::option) != 0) {
        prefix += "⌥";
    }
    if ((flags & qb::modifier::shift) != 0) {
        prefix += "⇧";
    }
    if ((flags & qb::modifier::command) != 0) {
        prefix += "⌘";
    }
    return prefix;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 11) {
        return 0;
    }
    std::uint16_t keyCode = 0;
    std::uint64_t flags = 0;
    for (std::size_t i = 0; i < 2; ++i) {
        keyCode = static_cast<std::uint16_t>(keyCode | (data[i] << (8 * i)));
    }
    for (std::size_t i = 0; i < 8; ++i) {
        flags |= static_cast<std::uint64_t>(data[2 + i]) << (8 * i);
    }
    std::optional<std::string> characters;
    if ((data[10] & 1) != 0) {
        characters = std::string(reinterpret_cast<const char*>(data + 11), size - 11);
    }

    const auto text = label(keyCode, flags, characters);
    const auto prefix = prefixFor(flags);
    QB_FUZZ_CHECK(text.compare(0, prefix.size(), prefix) == 0,
                  "the label starts with the held modifiers in order");
    const auto keyPart = text.substr(prefix.size());
    QB_FUZZ_CHECK(!keyPart.empty() || (characters && characters->empty()),
                  "the key part is empty only for empty characters");
    QB_FUZZ_CHECK(label(keyCode, flags, characters) == text, "the label is deterministic");
    QB_FUZZ_CHECK(label(keyCode, flags & qb::SavedShortcut::allowedFlags, characters) == text,
                  "only the allowed modifier bits count");
    QB_FUZZ_CHECK(label(keyCode, flags | qb::modifier::capsLock, characters) == text,
                  "caps lock changes nothing");
    if (characters && keyPart != upper(*characters)) {
        // A key with its own name or glyph: the characters do not matter.
        QB_FUZZ_CHECK(label(keyCode, flags, std::nullopt) == text,
                      "a named key ignores its characters");
    }

    const qb::SavedShortcut shortcut(keyCode, flags, text);
    QB_FUZZ_CHECK(shortcut.isValid() == (keyCode < 128 && !text.empty()),
                  "a recorded shortcut is valid exactly when its key code and label are");
    if (!qb::isModifierKeyCode(keyCode)) {
        // A label of bytes that are not UTF-8 cannot be encoded: the store then keeps the
        // list as it was, so only text labels are round-tripped here.
        try {
            const auto encoded = qb::toJson(shortcut).dump();
            QB_FUZZ_CHECK(qb::shortcutFromJson(nlohmann::json::parse(encoded)) == shortcut,
                          "a recorded shortcut survives the JSON round trip");
        } catch (const nlohmann::json::type_error&) {
            QB_FUZZ_CHECK(characters.has_value(), "only foreign characters fail to encode");
        }
    }
    return 0;
}
