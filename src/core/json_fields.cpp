// SPDX-License-Identifier: GPL-3.0-or-later
#include "json_fields.h"

#include <limits>
#include <stdexcept>

#include <nlohmann/json.hpp>

namespace qb::json_fields {

namespace {
[[noreturn]] void reject(const char* what, const char* problem) {
    throw std::invalid_argument(std::string(what) + ": " + problem);
}
} // namespace

const nlohmann::json& member(const nlohmann::json& object, const char* key) {
    if (!object.is_object()) {
        reject(key, "the enclosing value is not an object");
    }
    const auto found = object.find(key);
    if (found == object.end()) {
        reject(key, "missing");
    }
    return *found;
}

// nlohmann keeps the three number kinds apart: the parser stores non-negative integers as
// number_unsigned, negative ones as number_integer and anything with a fraction or exponent as
// number_float. Only the two integer kinds are whole numbers here: 11.0 in the text is not.
std::uint64_t unsignedInteger(const nlohmann::json& value, std::uint64_t max, const char* what) {
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        if (number > max) {
            reject(what, "out of range");
        }
        return number;
    }
    if (value.is_number_integer()) {
        const auto number = value.get<std::int64_t>();
        if (number < 0 || static_cast<std::uint64_t>(number) > max) {
            reject(what, "out of range");
        }
        return static_cast<std::uint64_t>(number);
    }
    reject(what, "not an integer");
}

std::int64_t signedInteger(const nlohmann::json& value, const char* what) {
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        if (number > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            reject(what, "out of range");
        }
        return static_cast<std::int64_t>(number);
    }
    if (value.is_number_integer()) {
        return value.get<std::int64_t>();
    }
    reject(what, "not an integer");
}

std::string text(const nlohmann::json& value, const char* what) {
    if (!value.is_string()) {
        reject(what, "not a string");
    }
    return value.get<std::string>();
}

} // namespace qb::json_fields
