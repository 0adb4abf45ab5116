// SPDX-License-Identifier: GPL-3.0-or-later
#include "shortcut.h"

#include <limits>
#include <utility>

#include <nlohmann/json.hpp>

#include "json_fields.h"

namespace qb {

// Holds a recorded key and converts it to and from JSON. This constructor drops flag bits outside
// the mask, while decoding goes through fromStored, which keeps them so that isValid can still
// reject the shortcut.
SavedShortcut::SavedShortcut(std::uint16_t keyCode, std::uint64_t flags, std::string label)
    : keyCode_(keyCode), flags_(flags & allowedFlags), label_(std::move(label)) {}

SavedShortcut SavedShortcut::fromStored(std::uint16_t keyCode, std::uint64_t flags,
                                        std::string label) {
    // Starts from the private default constructor because the public one would mask the flags.
    SavedShortcut shortcut;
    shortcut.keyCode_ = keyCode;
    shortcut.flags_ = flags;
    shortcut.label_ = std::move(label);
    return shortcut;
}

bool SavedShortcut::isValid() const {
    // The flag test can fail only for values from fromStored; caps lock (0x10000), for example,
    // lies outside the mask.
    return keyCode_ < 128 && !label_.empty() && (flags_ & ~allowedFlags) == 0;
}

nlohmann::json toJson(const SavedShortcut& shortcut) {
    return nlohmann::json{
        {"keyCode", shortcut.keyCode()}, {"flags", shortcut.flags()}, {"label", shortcut.label()}};
}

SavedShortcut shortcutFromJson(const nlohmann::json& object) {
    using namespace json_fields;
    // The 16-bit limit makes the cast below lossless. A code of 200 still decodes, and isValid
    // then refuses it.
    const auto keyCode = unsignedInteger(member(object, "keyCode"),
                                         std::numeric_limits<std::uint16_t>::max(), "keyCode");
    const auto flags = unsignedInteger(member(object, "flags"),
                                       std::numeric_limits<std::uint64_t>::max(), "flags");
    auto label = text(member(object, "label"), "label");
    // Kept exactly as stored: a shortcut with foreign flag bits decodes, and sanitize removes it.
    return SavedShortcut::fromStored(static_cast<std::uint16_t>(keyCode), flags, std::move(label));
}

} // namespace qb
