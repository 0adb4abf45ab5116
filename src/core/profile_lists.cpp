// SPDX-License-Identifier: GPL-3.0-or-later
#include "profile_lists.h"

#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "json_fields.h"

namespace qb::profile_lists {

namespace {

// Converts the per-slot arrays of a profile between JSON and vectors. codes and shortcuts both get
// their array from this helper, which rejects other kinds of value with the key in the message,
// and then convert it element by element. Order and length are kept throughout, because an
// element's position is its slot.
const nlohmann::json& array(const nlohmann::json& object, const char* key) {
    const auto& stored = json_fields::member(object, key);
    if (!stored.is_array()) {
        throw std::invalid_argument(std::string(key) + ": not an array");
    }
    return stored;
}

} // namespace

Codes codes(const nlohmann::json& object, const char* key) {
    const auto& stored = array(object, key);
    Codes list;
    list.reserve(stored.size());
    for (const auto& code : stored) {
        list.push_back(json_fields::signedInteger(code, key));
    }
    return list;
}

Shortcuts shortcuts(const nlohmann::json& object, const char* key) {
    const auto& stored = array(object, key);
    Shortcuts list;
    list.reserve(stored.size());
    for (const auto& shortcut : stored) {
        // Null becomes an empty entry instead of being skipped: [null, x] must leave x at index 1.
        if (shortcut.is_null()) {
            list.emplace_back(std::nullopt);
        } else {
            list.emplace_back(shortcutFromJson(shortcut));
        }
    }
    return list;
}

nlohmann::json toJson(const Shortcuts& shortcuts) {
    auto list = nlohmann::json::array();
    for (const auto& shortcut : shortcuts) {
        // An empty entry is written as null, which shortcuts() reads back as empty.
        list.push_back(shortcut ? qb::toJson(*shortcut) : nlohmann::json(nullptr));
    }
    return list;
}

} // namespace qb::profile_lists
