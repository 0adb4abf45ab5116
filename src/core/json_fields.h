// SPDX-License-Identifier: GPL-3.0-or-later
// Strict readers of the fields of the stored profile JSON. Each throws std::invalid_argument
// when the field is missing, has another JSON type or holds a number outside its range, so a
// damaged list is rejected as a whole instead of being half read.
#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace qb::json_fields {

// The member `key` of `object`; throws when `object` is no object or lacks the key.
const nlohmann::json& member(const nlohmann::json& object, const char* key);

// A JSON integer (never a float such as 1.0 or 1.5, never a boolean) within 0..max.
std::uint64_t unsignedInteger(const nlohmann::json& value, std::uint64_t max, const char* what);

// A JSON integer within the signed 64-bit range.
std::int64_t signedInteger(const nlohmann::json& value, const char* what);

// A JSON string.
std::string text(const nlohmann::json& value, const char* what);

} // namespace qb::json_fields
