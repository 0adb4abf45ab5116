// SPDX-License-Identifier: GPL-3.0-or-later
// RFC 4122 identifiers of work profiles.
#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qb {

struct Uuid {
    std::array<std::uint8_t, 16> bytes{};

    // A fresh random (version 4, variant 1) identifier.
    static Uuid random();
    // Parses the 36-character hyphenated hexadecimal form, digits in either case.
    static std::optional<Uuid> parse(std::string_view text);
    // The 36-character hyphenated form with upper-case hexadecimal digits.
    [[nodiscard]] std::string text() const;

    auto operator<=>(const Uuid&) const = default;
};

} // namespace qb
