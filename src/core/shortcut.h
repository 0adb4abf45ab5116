// SPDX-License-Identifier: GPL-3.0-or-later
// A keyboard shortcut recorded for one gesture slot. Key codes and modifier bits use the macOS
// numbering (virtual key codes, NSEventModifierFlags) so a stored profile means the same
// everywhere; the platform layer translates them when replaying.
#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace qb {

namespace modifier {
inline constexpr std::uint64_t capsLock = 0x10000;
inline constexpr std::uint64_t shift = 0x20000;
inline constexpr std::uint64_t control = 0x40000;
inline constexpr std::uint64_t option = 0x80000;
inline constexpr std::uint64_t command = 0x100000;
inline constexpr std::uint64_t function = 0x800000;
} // namespace modifier

class SavedShortcut {
public:
    // command, control, option, shift and function
    static constexpr std::uint64_t allowedFlags = 0x9E0000;

    // Keeps keyCode and label as given and only the allowed bits of flags.
    SavedShortcut(std::uint16_t keyCode, std::uint64_t flags, std::string label);
    // Stores the three values exactly as read, without reducing the flags (JSON decoding).
    static SavedShortcut fromStored(std::uint16_t keyCode, std::uint64_t flags, std::string label);

    [[nodiscard]] std::uint16_t keyCode() const { return keyCode_; }
    [[nodiscard]] std::uint64_t flags() const { return flags_; }
    [[nodiscard]] const std::string& label() const { return label_; }

    // Key code below 128, a label, and no flag outside allowedFlags.
    [[nodiscard]] bool isValid() const;

    bool operator==(const SavedShortcut&) const = default;

private:
    SavedShortcut() = default;
    std::uint16_t keyCode_ = 0;
    std::uint64_t flags_ = 0;
    std::string label_;
};

// {"keyCode":11,"flags":1048576,"label":"⌘B"}. Decoding is strict: all three keys, exact JSON
// types, whole numbers in range; it throws nlohmann::json::exception (or std::invalid_argument)
// on anything else.
nlohmann::json toJson(const SavedShortcut& shortcut);
SavedShortcut shortcutFromJson(const nlohmann::json& object);

} // namespace qb
