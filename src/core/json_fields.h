// SPDX-License-Identifier: GPL-3.0-or-later
// Strict readers of the fields of the stored profile JSON. Each throws std::invalid_argument
// when the field is missing, has another JSON type or holds a number outside its range, so a
// damaged list is rejected as a whole instead of being half read.
#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace qb::json_fields {

// Parses stored JSON text; a discarded value when it is not JSON (no exception). A number
// written with a fraction or an exponent whose exact value is a whole number that fits 64 bits
// (11.0, 1.048576e6, -3e0, 18446744073709551615.0) becomes that integer, exactly: it is read
// from the number's text, never through a double, which above 2^53 would round (2^53 + 1 as
// "9007199254740993.0" would read as 2^53). Every other float stays a float, which the readers
// below refuse.
nlohmann::json parse(const std::string& text);

// The member `key` of `object`; throws when `object` is no object or lacks the key.
const nlohmann::json& member(const nlohmann::json& object, const char* key);

// A JSON integer (never a float such as 1.5, never a boolean) within 0..max. Whole numbers
// written as floats are integers once read by parse().
std::uint64_t unsignedInteger(const nlohmann::json& value, std::uint64_t max, const char* what);

// A JSON integer within the signed 64-bit range.
std::int64_t signedInteger(const nlohmann::json& value, const char* what);

// A JSON string.
std::string text(const nlohmann::json& value, const char* what);

} // namespace qb::json_fields
