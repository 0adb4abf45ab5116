// SPDX-License-Identifier: GPL-3.0-or-later
// A switch kept as text reads as QSettings writes it, as the program writes it and as people
// type it; anything else reads as nothing, so the caller's default holds.
#include <optional>
#include <string_view>

#include <gtest/gtest.h>

#include "stored_boolean.h"

namespace qb {
namespace {

TEST(StoredBoolean, ReadsEverySpellingOfOnAndOff) {
    struct Case {
        std::string_view text;
        std::optional<bool> read;
    };
    const Case cases[] = {
        {"true", true},       {"false", false},        {"1", true},
        {"0", false},         {"TRUE", true},          {"False", false},
        {"yes", true},        {"No", false},           {"on", true},
        {"OFF", false},       {" off\t", false},       {"\ttrue ", true},
        {"", std::nullopt},   {"2", std::nullopt},     {"-1", std::nullopt},
        {"of", std::nullopt}, {"truee", std::nullopt}, {"0 1", std::nullopt},
        {"n", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(storedBoolean(c.text), c.read) << "'" << c.text << "'";
    }
}

} // namespace
} // namespace qb
