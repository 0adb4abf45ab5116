// SPDX-License-Identifier: GPL-3.0-or-later
#include "json_fields.h"

#include <algorithm>
#include <cstddef>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string_view>

#include <nlohmann/json.hpp>

namespace qb::json_fields {

namespace {

[[noreturn]] void reject(const char* what, const char* problem) {
    throw std::invalid_argument(std::string(what) + ": " + problem);
}

struct WholeNumber {
    bool negative = false;
    std::uint64_t magnitude = 0;
};

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// The exact value of a JSON number token (-?digits(.digits)?([eE][+-]?digits)?, as the lexer
// accepted it) when it is whole and its magnitude fits 64 bits. Worked on the decimal digits:
// value = mantissa * 10^exponent, with the mantissa's trailing zeros moved into the exponent;
// it is whole exactly when that exponent is not negative (or the mantissa is zero).
std::optional<WholeNumber> wholeNumber(std::string_view token) {
    WholeNumber number;
    std::size_t at = 0;
    if (at < token.size() && token[at] == '-') {
        number.negative = true;
        ++at;
    }
    std::string digits;
    std::int64_t exponent = 0;
    for (; at < token.size() && isDigit(token[at]); ++at) {
        digits += token[at];
    }
    if (at < token.size() && token[at] == '.') {
        for (++at; at < token.size() && isDigit(token[at]); ++at) {
            digits += token[at];
            --exponent;
        }
    }
    if (at < token.size() && (token[at] == 'e' || token[at] == 'E')) {
        ++at;
        bool negativeExponent = false;
        if (at < token.size() && (token[at] == '+' || token[at] == '-')) {
            negativeExponent = token[at] == '-';
            ++at;
        }
        // Saturated: beyond a billion the answer is the same (too large, or not whole).
        std::int64_t written = 0;
        for (; at < token.size() && isDigit(token[at]); ++at) {
            written = std::min<std::int64_t>(written * 10 + (token[at] - '0'), 1'000'000'000);
        }
        exponent += negativeExponent ? -written : written;
    }
    if (at != token.size()) {
        return std::nullopt;
    }
    const auto first = digits.find_first_not_of('0');
    if (first == std::string::npos) {
        return WholeNumber{}; // zero, also -0.0 and 0e-5
    }
    const auto last = digits.find_last_not_of('0');
    exponent += static_cast<std::int64_t>(digits.size() - 1 - last);
    const std::string_view significant(digits.data() + first, last - first + 1);
    // More than 20 digits is above 2^64 (a 20-digit bound is checked digit by digit below).
    if (exponent < 0 || static_cast<std::int64_t>(significant.size()) + exponent > 20) {
        return std::nullopt;
    }
    constexpr auto max = std::numeric_limits<std::uint64_t>::max();
    const auto append = [&](unsigned digit) {
        if (number.magnitude > (max - digit) / 10) {
            return false;
        }
        number.magnitude = number.magnitude * 10 + digit;
        return true;
    };
    for (const char c : significant) {
        if (!append(static_cast<unsigned>(c - '0'))) {
            return std::nullopt;
        }
    }
    for (std::int64_t i = 0; i < exponent; ++i) {
        if (!append(0)) {
            return std::nullopt;
        }
    }
    return number;
}

// nlohmann's own tree builder, except that whole numbers written as floats become integers.
// sax_parse calls the handler's members by name on this type, so number_float here takes the
// place of the base's.
class WholeNumberTreeBuilder : public nlohmann::detail::json_sax_dom_parser<nlohmann::json> {
public:
    using json_sax_dom_parser::json_sax_dom_parser;

    bool number_float(double value, const std::string& token) {
        const auto whole = wholeNumber(token);
        if (!whole) {
            return json_sax_dom_parser::number_float(value, token);
        }
        if (!whole->negative) {
            return number_unsigned(whole->magnitude);
        }
        constexpr auto lowest = std::numeric_limits<std::int64_t>::min();
        constexpr auto lowestMagnitude = static_cast<std::uint64_t>(lowest); // 2^63
        if (whole->magnitude > lowestMagnitude) {
            return json_sax_dom_parser::number_float(value, token);
        }
        if (whole->magnitude == lowestMagnitude) {
            return number_integer(lowest);
        }
        return number_integer(-static_cast<std::int64_t>(whole->magnitude));
    }
};

} // namespace

nlohmann::json parse(const std::string& text) {
    nlohmann::json result;
    WholeNumberTreeBuilder builder(result, /*allow_exceptions_=*/false);
    try {
        if (!nlohmann::json::sax_parse(text, &builder) || builder.is_errored()) {
            return nlohmann::json(nlohmann::json::value_t::discarded);
        }
    } catch (const nlohmann::json::exception&) {
        return nlohmann::json(nlohmann::json::value_t::discarded);
    }
    return result;
}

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
