// SPDX-License-Identifier: GPL-3.0-or-later
// Whole numbers in the stored JSON, however they are written: 11, 11.0, 1.1e1 and 110e-1 are
// all eleven. Each number text of the table is read as an action code (signed 64-bit), a key
// code (0-65535) and modifier flags (0 to 2^64 - 1), through the real decoders, and must give
// exactly the value in its row or be refused.
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "json_fields.h"
#include "profile.h"
#include "profile_store.h"
#include "shortcut.h"

namespace {

using Signed = std::optional<std::int64_t>;
using Unsigned = std::optional<std::uint64_t>;
constexpr auto refused = std::nullopt;
constexpr auto int64Min = std::numeric_limits<std::int64_t>::min();
constexpr auto int64Max = std::numeric_limits<std::int64_t>::max();
constexpr auto uint64Max = std::numeric_limits<std::uint64_t>::max();

struct WholeCase {
    const char* text;
    Signed action;
    Unsigned keyCode;
    Unsigned flags;
};

const WholeCase cases[] = {
    // integers as before
    {"11", 11, 11, 11},
    {"0", 0, 0, 0},
    {"-1", -1, refused, refused},
    // whole numbers written as floats
    {"1.0", 1, 1, 1},
    {"11.0", 11, 11, 11},
    {"11.000000", 11, 11, 11},
    {"1.1e1", 11, 11, 11},
    {"110e-1", 11, 11, 11},
    {"1E+1", 10, 10, 10},
    {"1.048576e6", 1048576, refused, 1048576},
    {"0.0", 0, 0, 0},
    {"-0.0", 0, 0, 0},
    {"0e-400", 0, 0, 0},
    {"-1.0", -1, refused, refused},
    {"6.5535e4", 65535, 65535, 65535},
    {"6.5536e4", 65536, refused, 65536},
    // not whole: refused everywhere
    {"1.5", refused, refused, refused},
    {"11.0000000000000000001", refused, refused, refused},
    {"1e-1", refused, refused, refused},
    {"-1.5", refused, refused, refused},
    // the edges of 64 bits, exactly: through a double these would round
    {"9007199254740993.0", 9007199254740993, refused, 9007199254740993},
    {"9.223372036854775807e18", int64Max, refused, 9223372036854775807U},
    {"9.223372036854775808e18", refused, refused, 9223372036854775808U},
    {"-9.223372036854775808e18", int64Min, refused, refused},
    {"-9.223372036854775809e18", refused, refused, refused},
    {"18446744073709551615.0", refused, refused, uint64Max},
    {"1.8446744073709551615e19", refused, refused, uint64Max},
    {"1.8446744073709551616e19", refused, refused, refused},
    {"1e19", refused, refused, 10000000000000000000U},
    {"1e20", refused, refused, refused},
    {"1e999999999999999999999", refused, refused, refused},
    // integers beyond 64 bits (nlohmann reads them as floats)
    {"18446744073709551616", refused, refused, refused},
    {"-9223372036854775809", refused, refused, refused},
};

Signed asAction(const std::string& number) {
    const auto object = qb::json_fields::parse(
        R"({"id":"0F0F0F0F-1111-4222-8333-444455556666","name":"P","actions":[)" + number +
        R"(],"shortcuts":[]})");
    try {
        return qb::profileFromJson(object).actions.at(0);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

Unsigned asShortcutField(const std::string& number, bool keyCode) {
    const auto object =
        qb::json_fields::parse(keyCode ? R"({"keyCode":)" + number + R"(,"flags":0,"label":"x"})"
                                       : R"({"keyCode":1,"flags":)" + number + R"(,"label":"x"})");
    try {
        const auto shortcut = qb::shortcutFromJson(object);
        return keyCode ? shortcut.keyCode() : shortcut.flags();
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

TEST(WholeNumbers, ReadExactlyInEveryField) {
    for (const auto& row : cases) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(asAction(row.text), row.action);
        EXPECT_EQ(asShortcutField(row.text, true), row.keyCode);
        EXPECT_EQ(asShortcutField(row.text, false), row.flags);
    }
}

TEST(WholeNumbers, ParseKeepsOtherJsonAsItIs) {
    EXPECT_TRUE(qb::json_fields::parse("[1,").is_discarded());
    EXPECT_TRUE(qb::json_fields::parse("").is_discarded());
    EXPECT_TRUE(qb::json_fields::parse("1e400").is_discarded()); // not finite: not JSON here
    const auto parsed = qb::json_fields::parse(R"({"a":[1.5,2.0,"3.0",true,null]})");
    EXPECT_EQ(parsed, nlohmann::json::parse(R"({"a":[1.5,2,"3.0",true,null]})"));
    EXPECT_TRUE(parsed["a"][0].is_number_float());
    EXPECT_TRUE(parsed["a"][1].is_number_unsigned());
}

} // namespace
